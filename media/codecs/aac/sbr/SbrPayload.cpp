#include "media/codecs/aac/sbr/SbrPayload.h"

namespace zorva::aac {

void get_sbr_bitstream(SBR_PAYLOAD_LIST* list, BITS* bits) {
  int cnt = static_cast<int>(getbits(4, bits));
  if (cnt == 15) cnt = 14 + static_cast<int>(getbits(8, bits));
  const int type = static_cast<int>(getbits(4, bits));
  if ((type == 13 || type == 14) && cnt > 0 && cnt < 1024 && list->sbrPayloadCount == 0) {
    SBR_PAYLOAD& p = list->payloads[0];
    p.extensionType = type;
    p.payloadBytes = cnt;
    p.payloadData[0] = static_cast<uint8_t>(getbits(4, bits));
    for (int i = 1; i < cnt; ++i) p.payloadData[static_cast<size_t>(i)] = static_cast<uint8_t>(getbits(8, bits));
    list->sbrPayloadCount = 1;
    return;
  }
  // A count of 0 gives back the 4 bits read as the type: they belong to the next element.
  bits->usedBits = bits->usedBits + static_cast<uint32_t>(8 * cnt) - 4u;
}

}  // namespace zorva::aac
