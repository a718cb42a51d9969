#pragma once

#include <QString>

#include <functional>

namespace qv {

// True when path cannot be opened for reading and locked exclusively at once
// (also when it is missing or unreadable).
bool isFileLocked(const QString &path);

// Opens the existing file for reading and writing under an exclusive lock and
// closes it again at once. It closes no other holder's handle.
void tryCloseFile(const QString &path);

// Deletes every file directly in folder, writing one line per step to
// writeLine: path + " 사용 중 -> 닫기 시도" before a wait of 100 ms for a file
// in use, path + " 삭제 성공", path + " 삭제 실패: " + error, and
// "오류 발생: " + error when the folder cannot be listed (which ends it).
void deleteAllFilesInDirectory(const QString &folder,
                               const std::function<void(const QString &)> &writeLine);

} // namespace qv
