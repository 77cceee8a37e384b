#pragma once

// Declarations of the envelope and of the messages and enumerations that headers name without
// reading them. The generated protocol/envelope/ZProto.pb.h comes to some 180,000 lines once
// preprocessed (every message family and the protobuf runtime): headers include this file instead,
// and only the sources that build or read messages include the generated header.
namespace zorva::pb {

class ZProto;
class ImMsg;
class ServerInfo;
class ZSoc;  // the recordings envelope (protocol/recordings/ZSoc.pb.h)

enum ZProto_Type : int;
enum VerifyType : int;

}  // namespace zorva::pb
