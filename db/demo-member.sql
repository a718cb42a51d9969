-- The demo member of ./scripts/run, put back whole at every start of the run:
-- a temporary password asked for (a new password and the day in note3) or a
-- sign-up code asked for (the device's five-minute wait in AuthLog) lasts only
-- until the next start. AuthLog holds nothing but this machine's devices here.
SET NAMES utf8mb4;
START TRANSACTION;
DELETE FROM AuthLog;
DELETE FROM Customer WHERE user_id = 'demo';
INSERT INTO Customer (user_id, password, name, phone, note2, note3, note4)
VALUES ('demo', SHA2('demo12', 256), '데모', '01012345678', 'demo@example.com', '', '');
COMMIT;
