// The graphics window driver (type 72): the drawing core on the window
// layer, a table of 30 device windows, and the input controls (event wait,
// data fetch and send) of the hit tool, the locators, the buttons and the
// window tools.
//
// What holds:
//  - device window numbers are 1..30; any other number answers 1051 and
//    touches no table. The layer has ten windows: a device window is drawn
//    in the layer window of its own number when that is free, else (and for
//    numbers 11..30) in the highest free one; with all ten in use a further
//    creation is refused with 1001 (the window cannot exist);
//  - a window layer that cannot be opened (no display) answers 23 to the
//    open's status, so that the caller can fall back to the line interface;
//  - a wait always ends: a closed window or a lost display comes back as a
//    window event (kind 13) of the window concerned;
//  - window entries go empty -> clean (created, cleared) -> in use (drawn
//    in) -> clean ... -> empty (deleted); window 1 is never deleted except
//    by the final clear.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/drivers/internal/device_core.h"

namespace brx::graphics {

inline constexpr int kDeviceWindows = 30;

class WindowDriver : public DeviceCore {
public:
    static constexpr int kNoWindow = 1001;
    static constexpr int kWindowExists = 1011;
    static constexpr int kWindowOneStays = 1021;
    static constexpr int kNoNewParent = 1031;
    static constexpr int kPopupHasNoParent = 1041;
    static constexpr int kBadWindowNumber = 1051;
    static constexpr int kAdoptedStays = 1061;
    static constexpr int kNoParent = 1071;
    static constexpr int kDisplayFailed = 23;

    WindowDriver();

    void entry(int operation);
    void control(DriverControl& ctl, DriverInstruction& ins);

    // The layer window that device window N is drawn in (0 none).
    [[nodiscard]] int layer_window(int n) const;
    [[nodiscard]] int current_window() const noexcept { return current_; }

protected:
    void prepare_drawing() override;
    void mark_drawn() override;
    [[nodiscard]] int background_colour() const override;
    void device_windows(const DriverInstruction& ins) override;
    void clear_device(int operand) override;
    void begin_drawing() override;
    void class13(int sub, int operand, const DriverInstruction& ins) override;

private:
    struct Entry {
        int mode = 0;  // 0 none, 1 popup, 2 child of a device window, 3 child of a handle, 4 adopted
        std::int64_t parent = 0;  // 0, a device window number, or minus a window handle
        int clean = -1;
        int max_x = 0, max_y = 0;
        int background = 0;
        int layer = 0;
        bool keep = false;
    };
    struct Hit {
        float x = 0.5F, y = 0.5F;
        float aperture_x = 0.0F, aperture_y = 0.0F;
        bool aperture_given = false;
        bool start_given = false;
        float start_x = 0.0F, start_y = 0.0F;
        int echo_mode = -1, echo_kind = 0;
        std::array<float, 100> echo_x{}, echo_y{};
        int echo_count = 0;
        bool echo_pending = false, echo_closed = false;
        bool flag32 = false;
        WindowInputResult result;
    };
    struct Locator {
        float end_x = 0.5F, end_y = 0.5F, start_x = 0.5F, start_y = 0.5F;
        int rubber = 0;
        std::array<int, 5> flags{};
        WindowInputResult result;
    };

    void open(DriverControl& ctl) override;
    void describe(DriverControl& ctl, DriverInstruction& ins);
    void create(int n, int mode, std::int64_t parent);
    void remove(int n);
    void release(int n);
    void remove_all();
    void clear_window(int n);
    void move_or_resize(int n, int sub, const DriverInstruction& ins);
    void select(int n);
    void measure(int n);
    [[nodiscard]] bool check_number(int n);
    [[nodiscard]] bool check_exists(int n);
    [[nodiscard]] Entry& at(int n) { return windows_[static_cast<std::size_t>(n - 1)]; }
    [[nodiscard]] const Entry& at(int n) const { return windows_[static_cast<std::size_t>(n - 1)]; }
    [[nodiscard]] int device_of_layer(int layer) const;
    [[nodiscard]] int free_layer(int n) const;

    // Input (window_input.cpp).
    void wait(DriverControl& ctl, const DriverInstruction& ins);
    void fetch(DriverControl& ctl, DriverInstruction& ins);
    void send(DriverControl& ctl, const DriverInstruction& ins);
    void send_hit(const DriverControl& ctl, const DriverInstruction& ins);
    void send_locator(Locator& loc, const DriverControl& ctl, const DriverInstruction& ins);
    void send_window_tool(int request, const DriverControl& ctl, const DriverInstruction& ins);
    void fetch_window_info(int request, DriverControl& ctl, DriverInstruction& ins);
    void list_prepare();
    // The device window of a list position (1-based), 0 none.
    [[nodiscard]] int listed(int position) const;
    [[nodiscard]] bool in_list(int n) const;
    // Client pixels (origin top left) of device window N in its units.
    void to_units(int n, int x, int y, float& ux, float& uy);
    [[nodiscard]] Locator& locator(int request) { return request == 201 ? locators_[0] : locators_[1]; }

    bool opened_ = false;
    int screen_max_y_ = 0;
    int capability_ = 0;
    std::array<Entry, kDeviceWindows> windows_{};
    int current_ = 1;
    int selected_ = -1;
    std::array<int, kDeviceWindows> list_{};
    int list_count_ = 0;
    bool list_mode_ = true;
    int info_window_ = 1;
    Hit hit_;
    std::array<Locator, 2> locators_{};
    bool sampling_ = false;
    bool input_done_ = false;
    int input_window_ = 0;  // the device window of the last input
};

}  // namespace brx::graphics
