// The window base of the program's forms and the wiring of their events to handler methods.
//
// A Form is the lasting instance of one window class. Its window and controls exist from Load
// to Unload; Show loads the window when needed. Events reach the handlers through one fixed
// table per window class, from (control, event) to a method of the form. Every handler runs
// inside the dispatcher, which is the one place where a fault that escapes a handler is turned
// into a message for the user; Qt never sees an exception.
#pragma once

#include "runtime/errors.h"
#include "runtime/forms/fault_regime.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vq::forms {

// A window operation that could not be carried out, such as printing without a printer.
class WindowError : public Error {
public:
    using Error::Error;
};

// Asks the user where to save a PDF file, starting from `suggestedPath`; an empty text when the
// user chooses none.
using PdfFileChooser = std::function<QString(QWidget* parent, const QString& suggestedPath)>;

enum class Event { Load, GotFocus, LostFocus, KeyPress, Click, DblClick, Change };

// What the window system shows of a form's window around its controls, set up in the same way
// for the main window and the dialogs: the teal back colour, the system's window text as fore
// colour, the face "MS Sans Serif" 8.25 pt bold, a title bar with the system menu and the close
// box, no maximise button and a fixed size (nothing in those windows reacts to a new size).
struct WindowFrame {
    // A main window; a dialog, which is reported as one and can be shown modally; or a companion,
    // a modeless window beside the main window with the platform's palette and font and a size
    // the user may change, which does not keep the program running once the main window closes.
    enum class Kind { Main, Dialog, Companion };

    Kind kind;
    std::string_view name; // the window's object name
    std::string_view caption;
    QRect clientArea; // designed place on the screen and size, in pixels
    bool minimiseButton;
    bool underlinedFont;
};

// One row of a window's event wiring. `control` is the control's name; empty for the window
// itself. KeyPress handlers receive the typed character's code, 13 for Enter. DblClick is a
// double click on a line of a list (not on the empty space below the lines); Change is a new
// value in a number box or a new text in a choice box.
template <class FormClass> struct EventBinding {
    std::string_view control;
    Event event;
    std::variant<void (FormClass::*)(), void (FormClass::*)(std::int16_t& KeyAscii)> handler;
};

class EventDispatcher;
class PrintError;

class Form {
public:
    virtual ~Form();

    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Loads the window if needed and shows it; a window just loaded is first fitted into the
    // screen (runtime/forms/placement.h). A modal Show, for dialogs only, returns when the
    // window has been unloaded; meanwhile the other windows take no input.
    void Show(bool modal = false);
    // Loads the window if needed and shows it, modeless; a window just loaded opens beside the
    // frame of `anchor` (runtime/forms/placement.h) rather than at its designed place.
    void ShowBeside(const QWidget& anchor);
    // Closes the window and drops its controls; the next Show loads it anew.
    void Unload();
    // Prints the window's image on the default printer (runtime/forms/printing.h). Returns at
    // once; a failure is reported when the print ends, as a fault of a handler is.
    void PrintForm();

    bool IsLoaded() const { return window_ != nullptr; }
    QWidget* Window() const { return window_; }

    // Where faults that escape a handler are reported (runtime/forms/fault_regime.h). The box of
    // a failed print also offers to save the window as a PDF file; a replaced reporter gets only
    // the message.
    void SetErrorReporter(ErrorReporter reporter);
    // Asks where to save that PDF file; the file dialog unless replaced.
    void SetPdfFileChooser(PdfFileChooser chooser);
    // Asked before the window closes through the window system (its close box): false keeps it
    // open. None by default: the window closes.
    void SetCloseGuard(std::function<bool()> mayClose) { closeGuard_ = std::move(mayClose); }

protected:
    template <class FormClass>
    Form(FormClass& self, std::span<const EventBinding<FormClass>> wiring, WindowFrame frame);

    // Creates the window's controls, with their design-time properties, inside `window`, whose
    // frame is already set up.
    virtual void CreateControls(QWidget& window) = 0;

    // Reports `message` as a fault that escapes a handler is reported: for work that a handler
    // started and that ends after it (a file read off the GUI thread).
    void ReportFault(const QString& message);

private:
    struct Handler {
        std::string_view control;
        Event event;
        std::function<void(std::int16_t& KeyAscii)> run;
    };

    void Load();
    void ShowLoaded(bool modal);
    void ReportError(const QString& caption, const QString& message);
    void ReportError(const QString& caption, const PrintError& fault);
    friend class EventDispatcher;
    friend class FormWindow;

    WindowFrame frame_;
    std::vector<Handler> handlers_;
    QPointer<QWidget> window_;
    EventDispatcher* dispatcher_ = nullptr; // owned; exists while the window is loaded
    ErrorReporter errorReporter_;
    PdfFileChooser pdfFileChooser_;
    std::function<bool()> closeGuard_;
    // Prints report their failures through this form while it exists.
    QObject printReports_;
};

template <class FormClass>
Form::Form(FormClass& self, std::span<const EventBinding<FormClass>> wiring, WindowFrame frame)
    : frame_(frame) {
    for (const EventBinding<FormClass>& binding : wiring) {
        Handler handler{binding.control, binding.event, {}};
        std::visit(
            [&](auto method) {
                using Method = decltype(method);
                if constexpr (std::is_same_v<Method, void (FormClass::*)()>) {
                    handler.run = [&self, method](std::int16_t&) { (self.*method)(); };
                } else {
                    handler.run = [&self, method](std::int16_t& KeyAscii) {
                        (self.*method)(KeyAscii);
                    };
                }
            },
            binding.handler);
        handlers_.push_back(std::move(handler));
    }
}

} // namespace vq::forms
