/*
 * Appends one line per call, opening the file in append mode each time under the log's mutex.
 */
#include "platform/services/JsonLinesLog.h"

#include <fstream>

namespace quorbel::services {

bool JsonLinesLog::append(const std::string& jsonLine) {
    std::lock_guard lock(mutex_);
    std::error_code error;
    // A failure here is ignored; the open below then fails and reports false.
    std::filesystem::create_directories(file_.parent_path(), error);
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    if (!out)
        return false;
    out << jsonLine << '\n';
    out.flush();
    return bool(out);
}

} // namespace quorbel::services
