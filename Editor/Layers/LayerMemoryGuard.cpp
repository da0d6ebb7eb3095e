/*
 * Decides whether one more layer may be added by comparing the process's resident memory with a
 * safe figure, and either runs the caller's continuation at once or asks the user first with an
 * alert. run reads the stored figure and the footprint, which comes through the replaceable
 * usedMemory hook. It passes both to LayerMemoryCheck::evaluate, logs the two figures, and
 * branches on the result. The global ignoreLayerMemoryWarning is the shared state: evaluate counts
 * it as a pass, and the alert's Ignore action sets it.
 */
#include "Editor/Layers/LayerMemoryGuard.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/foundation/Console.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/containers/AlertController.h"

using quorbel::foundation::localized;
using namespace quorbel::ui;

namespace {
// Reads the VmRSS line of /proc/self/status, which gives the resident size in kB, and multiplies
// it by 1024. For example, "VmRSS:   20480 kB" yields 20971520 bytes. An unreadable file, or no
// VmRSS line with a number, gives nothing.
std::optional<std::uint64_t> residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at position 0 only tests whether the line starts with the prefix.
        if (line.rfind("VmRSS:", 0) != 0)
            continue;
        // Skips the 6 characters of "VmRSS:". The stream skips the padding and stops before the
        // unit.
        std::istringstream fields(line.substr(6));
        std::uint64_t kib = 0;
        if (fields >> kib)
            return kib * 1024;
    }
    return std::nullopt;
}
} // namespace

std::function<std::optional<std::uint64_t>()> LayerMemoryGuard::usedMemory = residentBytes;

LayerMemoryCheck LayerMemoryCheck::evaluate(float stored, std::optional<std::uint64_t> usedBytes,
                                            bool ignoreWarning) {
    LayerMemoryCheck check;
    // Shifting by 20 truncates to whole MiB: 1610612735 bytes gives 1535. A missing footprint
    // counts as 0 MiB used.
    check.used = static_cast<float>(usedBytes.value_or(0) >> 20);
    // A stored 2000 gives a safe figure of 1700. A stored 0 or less, meaning no figure, also falls
    // back to 1700.
    check.safe = stored > 0 ? stored * 0.85f : 1700.0f;
    float margin = check.safe - check.used;
    // With safe at 1700, a footprint of 1600 MiB leaves 100, which is under 140, so the check
    // fails unless ignored. A footprint of 1500 MiB leaves 200 and passes.
    check.passes = !(margin < 140.0f) || ignoreWarning;
    return check;
}

std::string floatDescription(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Shortest round-trip text has no point for whole numbers, so "1700" becomes "1700.0". Testing
    // for '.', 'e' or 'n' leaves exponent forms and the inf and nan spellings unchanged.
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return text;
}

void LayerMemoryGuard::run(const std::shared_ptr<ViewController>& presenter, std::function<void()> proceed) {
    // A missing stored value reads as 0, which evaluate turns into the 1700 MiB fallback. An empty
    // usedMemory hook is treated like an unreadable footprint.
    float stored =
        quorbel::foundation::UserDefaults::standard()->floatValue("memoryWarningUsedMemory").value_or(0);
    auto check = LayerMemoryCheck::evaluate(stored, usedMemory ? usedMemory() : std::nullopt,
                                            ignoreLayerMemoryWarning);
    quorbel::foundation::console::print("Available safe memory:" + floatDescription(check.safe));
    quorbel::foundation::console::print("User memory:" + floatDescription(check.used));
    if (check.passes) {
        proceed();
        return;
    }
    auto alert = AlertController::make(localized("Memory warning", "not enough memory on the device"),
                                       localized("You can't add more layers due to memory limit", "none"),
                                       AlertControllerStyle::alert);
    alert->addAction(AlertAction::make(localized("Ignore", "Ignore"), AlertActionStyle::defaultStyle,
                                       [proceed](AlertAction&) {
                                           // The continuation runs first, and only then is the
                                           // flag set that makes later checks pass.
                                           proceed();
                                           ignoreLayerMemoryWarning = true;
                                       }));
    alert->addAction(AlertAction::make(localized("Cancel", "Cancel"), AlertActionStyle::cancel));
    presenter->present(alert, true);
}
