/*
 * Builds a focus event naming the widget losing and the widget gaining focus.
 */
#include "tovik/base/EventFocus.h"

namespace tovik {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

}  // namespace tovik
