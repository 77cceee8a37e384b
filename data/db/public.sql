-- Template of the device accounts database ("public.db"). Columns are read by position: keep their order.
-- A new row starts with count 1 so that the account saved last outranks every other.
CREATE TABLE t_myinfo(last_login_time INTEGER, uid INTEGER UNIQUE, name TEXT, password TEXT, count INTEGER DEFAULT 1);
