-- The member database of Quorvent.
-- Loaded into a fresh server by the tests and the run command; safe to load again.

CREATE DATABASE IF NOT EXISTS CustomerDB
    CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;

USE CustomerDB;

-- One row per member. user_id compares without regard to letter case
-- (utf8mb4_unicode_ci), so the account windows find "Alice" for "alice"; only
-- the login compares it byte for byte (BINARY). The primary key refuses a
-- second member with the same ID in that sense, which sign-up relies on.
CREATE TABLE IF NOT EXISTS Customer (
    user_id  VARCHAR(10)  NOT NULL COLLATE utf8mb4_unicode_ci,
    password CHAR(64)     NOT NULL COLLATE utf8mb4_bin,  -- lowercase hex SHA-256, compared exactly
    name     VARCHAR(10)  NOT NULL,
    phone    VARCHAR(11)  NOT NULL,
    note2    VARCHAR(100) NOT NULL DEFAULT '',  -- e-mail address
    note3    VARCHAR(10)  NULL DEFAULT '',      -- '' or the server date (yyyy-mm-dd) of the last temporary password
    note4    VARCHAR(100) NULL DEFAULT '',
    PRIMARY KEY (user_id),
    KEY ix_customer_phone (phone),
    KEY ix_customer_note2 (note2)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Verification-code requests: one row per device (IPAddress holds the device
-- key), keyed by it, so a device's last request time is one row and concurrent
-- requests from one device cannot leave two.
CREATE TABLE IF NOT EXISTS AuthLog (
    PhoneNumber  VARCHAR(20) NOT NULL,
    IPAddress    VARCHAR(64) NOT NULL,
    LastAuthTime DATETIME    NOT NULL,
    PRIMARY KEY (IPAddress)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
