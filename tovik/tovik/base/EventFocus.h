#pragma once
// Focus moving between two widgets. No listener kind receives it.

#include "tovik/base/Event.h"

namespace tovik {

namespace ui {
class Widget;
}

class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }

private:
    ui::Widget* _widgetGetFocus;   // not retained
    ui::Widget* _widgetLoseFocus;  // not retained
};

}  // namespace tovik
