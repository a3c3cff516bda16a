#pragma once

#include <QAccessible>

#include <vector>

// Hears what the program tells assistive technology, in place of a
// platform's bridge, for as long as it lives. Each event is kept as
// Heard::From(event) makes it; Heard has at least the event's `type`.
template <typename Heard>
class AccessibilityListener {
public:
    AccessibilityListener() {
        heard.clear();
        previous_ = QAccessible::installUpdateHandler(Listen);
    }
    ~AccessibilityListener() { QAccessible::installUpdateHandler(previous_); }
    AccessibilityListener(const AccessibilityListener&) = delete;
    AccessibilityListener& operator=(const AccessibilityListener&) = delete;

    static std::vector<Heard> Of(QAccessible::Event type) {
        std::vector<Heard> found;
        for (const Heard& h : heard)
            if (h.type == type) found.push_back(h);
        return found;
    }

    // Everything heard since the last listener began, unless cleared since.
    inline static std::vector<Heard> heard;

private:
    static void Listen(QAccessibleEvent* event) { heard.push_back(Heard::From(event)); }

    QAccessible::UpdateHandler previous_ = nullptr;
};
