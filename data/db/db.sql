-- Template of an account database ("db.db"). Columns are read by position: keep their order.
CREATE TABLE tb_param(str_name TEXT UNIQUE, str_data TEXT);
CREATE TABLE t_user(uid INTEGER UNIQUE, imid INTEGER, nickname TEXT, signature TEXT, remark TEXT, gender INTEGER,
  portraiturl TEXT, portraitfile TEXT, distance INTEGER, state INTEGER, birthday TEXT, exp INTEGER, area INTEGER,
  province INTEGER, city INTEGER, version INTEGER, intro TEXT, timestamp INTEGER, unreadmsgcount INTEGER,
  latestmessage TEXT, homet_nation INTEGER, homet_province INTEGER, homet_prefecture INTEGER, homet_county INTEGER,
  site_nation INTEGER, site_province INTEGER, site_prefecture INTEGER, site_county INTEGER, height INTEGER,
  purpose TEXT, portraitPictureId INTEGER);
CREATE TABLE t_friend(uid INTEGER PRIMARY KEY);
CREATE TABLE t_stranger(uid INTEGER PRIMARY KEY);
CREATE TABLE t_message(id INTEGER PRIMARY KEY, conversationId INTEGER, msgId INTEGER, fromUid INTEGER, toUid INTEGER,
  timeStamp INTEGER, text TEXT, msgType INTEGER, state INTEGER, retryCount INTEGER, uuid TEXT);
CREATE INDEX t_message_conversation ON t_message(conversationId, id);
CREATE INDEX t_message_sender ON t_message(fromUid, msgId);
CREATE INDEX t_message_sender_state ON t_message(fromUid, state);
CREATE INDEX t_message_offline ON t_message(uuid);
CREATE TABLE zorva_invites(uid INTEGER PRIMARY KEY, inviteMsg TEXT, time INTEGER);
CREATE TABLE t_photo_album(uid INTEGER, picid INTEGER UNIQUE, deleted_flag INTEGER, verification_status INTEGER);
