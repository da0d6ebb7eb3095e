#pragma once

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quorbel::ui::x11 {

// A descriptor a thread polls beside its others, made readable by another thread to wake it.
class WakeSignal {
public:
    WakeSignal() : descriptor_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~WakeSignal() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    bool valid() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    void raise() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(descriptor_, &one, sizeof one);
    }
    void clear() const {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(descriptor_, &count, sizeof count);
    }

private:
    int descriptor_;
};

} // namespace quorbel::ui::x11
