#include "runtime/forms/form.h"

#include "runtime/forms/accessible_widgets.h"
#include "runtime/forms/controls.h"
#include "runtime/forms/fault_regime.h"
#include "runtime/forms/placement.h"
#include "runtime/forms/printing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSet>
#include <QSpinBox>

#include <memory>

namespace vq::forms {

// The top-level widget of a loaded main window. Closing it through the window system unloads
// the form.
class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(Form& form)
        : form_(form) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        if (form_.closeGuard_ && !form_.closeGuard_()) {
            event->ignore();
            return;
        }
        event->accept();
        form_.Unload();
    }

private:
    Form& form_;
};

// The top-level widget of a loaded dialog. OK and the close box end it (the close box through
// QDialog's reject, which hides it and ends a modal exec); Escape does not: the dialog has no
// cancel button.
class FormDialog : public QDialog {
public:
    explicit FormDialog(Form& form) {
        connect(this, &QDialog::finished, this, [&form] { form.Unload(); });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->ignore();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    // A modal dialog has no minimise button, yet some window managers minimise it anyway
    // (openbox offers it on every dialog and hides the blocked window along with it): it comes
    // back at once, with the windows it blocks, rather than leave them waiting on a hidden one.
    void changeEvent(QEvent* event) override {
        QDialog::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && isModal() && isMinimized()) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
        }
    }
};

void SetUpFrame(QWidget& window, const WindowFrame& frame) {
    window.setObjectName(ToQString(frame.name));
    window.setWindowTitle(ToQString(frame.caption));
    if (frame.kind == WindowFrame::Kind::Companion) {
        window.setWindowFlags(Qt::Window);
        window.setAttribute(Qt::WA_QuitOnClose, false);
        window.resize(frame.clientArea.size());
        window.move(frame.clientArea.topLeft());
        return;
    }
    Qt::WindowFlags flags = frame.kind == WindowFrame::Kind::Dialog ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    if (frame.minimiseButton) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    window.setWindowFlags(flags);
    window.setFixedSize(frame.clientArea.size());
    window.move(frame.clientArea.topLeft());
    SetColours(window, kTeal, kWindowText);
    window.setFont(SansSerifFont(8.25, false, frame.underlinedFont));
}

// Delivers the events of one loaded window to the form's handlers.
//
// Focus needs care. When a handler gives the focus back from inside a focus-lost event, Qt
// sends the control that briefly had the focus a focus-out without a focus-in; that event is
// swallowed, so no handler ever sees it. The box that took the focus back skips its own
// focus-out handling, which would clear its selection and hide its cursor. Focus changes that
// come from switching windows or popups are not the user leaving a box and run no handler,
// except the very first focus-in of a newly shown window.
class EventDispatcher : public QObject {
public:
    EventDispatcher(Form& form, QWidget& window)
        : form_(form)
        , window_(window) {
        for (const Form::Handler& handler : form.handlers_) {
            QObject* control = &window;
            if (!handler.control.empty()) {
                control = window.findChild<QWidget*>(ToQString(handler.control));
                if (control == nullptr) {
                    throw WindowError("The window has no control named \"" +
                                      std::string(handler.control) + "\".");
                }
            }
            bindings_.push_back({control, &handler});
            if (handler.event == Event::Click) {
                auto* button = qobject_cast<QAbstractButton*>(control);
                if (button == nullptr) {
                    throw WindowError("The control \"" + std::string(handler.control) +
                                      "\" cannot be clicked.");
                }
                connections_.push_back(connect(button, &QAbstractButton::clicked, this,
                                               [this, &handler] { Run(handler, 0); }));
            } else if (handler.event == Event::DblClick) {
                auto* list = qobject_cast<QAbstractItemView*>(control);
                if (list == nullptr) {
                    throw WindowError("The control \"" + std::string(handler.control) +
                                      "\" has no lines to double-click.");
                }
                connections_.push_back(connect(list, &QAbstractItemView::doubleClicked, this,
                                               [this, &handler] { Run(handler, 0); }));
            } else if (handler.event == Event::Change) {
                if (auto* box = qobject_cast<QSpinBox*>(control)) {
                    connections_.push_back(connect(box, &QSpinBox::valueChanged, this,
                                                   [this, &handler] { Run(handler, 0); }));
                } else if (auto* choice = qobject_cast<QComboBox*>(control)) {
                    connections_.push_back(connect(choice, &QComboBox::currentTextChanged, this,
                                                   [this, &handler] { Run(handler, 0); }));
                } else {
                    throw WindowError("The control \"" + std::string(handler.control) +
                                      "\" holds no value that can change.");
                }
            }
        }
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (child->focusPolicy() != Qt::NoFocus) {
                child->installEventFilter(this);
                filtered_.push_back(child);
            }
        }
    }

    ~EventDispatcher() override { Detach(); }

    // Stops all delivery; from here on no handler runs for this window.
    void Detach() {
        for (const auto& connection : connections_) {
            disconnect(connection);
        }
        connections_.clear();
        for (const QPointer<QWidget>& control : filtered_) {
            if (control != nullptr) {
                control->removeEventFilter(this);
            }
        }
        filtered_.clear();
        bindings_.clear();
    }

    void RaiseLoad() {
        if (const Form::Handler* handler = Find(&window_, Event::Load)) {
            Run(*handler, 0);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            return FocusIn(watched, static_cast<QFocusEvent*>(event));
        case QEvent::FocusOut:
            return FocusOut(watched, static_cast<QFocusEvent*>(event));
        case QEvent::KeyPress:
            return KeyPress(watched, static_cast<QKeyEvent*>(event));
        default:
            return false;
        }
    }

private:
    struct Binding {
        QObject* control;
        const Form::Handler* handler;
    };

    static bool IsWindowSwitch(Qt::FocusReason reason) {
        return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    }

    const Form::Handler* Find(QObject* control, Event event) const {
        for (const Binding& binding : bindings_) {
            if (binding.control == control && binding.handler->event == event) {
                return binding.handler;
            }
        }
        return nullptr;
    }

    bool FocusIn(QObject* watched, QFocusEvent* event) {
        focusedControls_.insert(watched);
        const bool firstFocus = firstFocusPending_;
        firstFocusPending_ = false;
        if (IsWindowSwitch(event->reason()) && !firstFocus) {
            return false;
        }
        const Form::Handler* handler = Find(watched, Event::GotFocus);
        if (handler == nullptr) {
            return false;
        }
        // The control takes the focus first, so that the handler's selection is what stays.
        watched->event(event);
        Run(*handler, 0);
        if (auto* box = qobject_cast<TextBox*>(watched);
            box != nullptr && event->reason() == Qt::MouseFocusReason) {
            box->RestoreSelectionOnNextRelease();
        }
        return true;
    }

    bool FocusOut(QObject* watched, QFocusEvent* event) {
        if (!focusedControls_.remove(watched)) {
            return true;
        }
        if (IsWindowSwitch(event->reason())) {
            return false;
        }
        const Form::Handler* handler = Find(watched, Event::LostFocus);
        if (handler == nullptr) {
            return false;
        }
        QPointer<QObject> control = watched;
        Run(*handler, 0);
        auto* widget = qobject_cast<QWidget*>(control.data());
        return widget != nullptr && widget->hasFocus();
    }

    bool KeyPress(QObject* watched, QKeyEvent* event) {
        const Form::Handler* handler = Find(watched, Event::KeyPress);
        if (handler == nullptr) {
            return false;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Consumed here: the box must not also report the end of its editing once the
            // handler has moved the focus on.
            Run(*handler, 13);
            return true;
        }
        if (!event->text().isEmpty()) {
            Run(*handler, static_cast<std::int16_t>(event->text().at(0).unicode()));
        }
        return false;
    }

    void Run(const Form::Handler& handler, std::int16_t KeyAscii) {
        try {
            handler.run(KeyAscii);
        } catch (const PrintError& fault) {
            form_.ReportError(window_.windowTitle(), fault);
        } catch (...) {
            form_.ReportError(window_.windowTitle(), CurrentFaultText());
        }
    }

    Form& form_;
    QWidget& window_;
    std::vector<Binding> bindings_;
    std::vector<QMetaObject::Connection> connections_;
    std::vector<QPointer<QWidget>> filtered_;
    QSet<QObject*> focusedControls_;
    bool firstFocusPending_ = true;
};

Form::~Form() {
    // The wiring goes first: destroying the widgets sends focus events that must not reach a
    // handler of a form that is half gone.
    delete dispatcher_;
    delete window_.data();
}

void Form::SetErrorReporter(ErrorReporter reporter) {
    errorReporter_ = std::move(reporter);
}

void Form::ReportError(const QString& caption, const QString& message) {
    if (errorReporter_) {
        errorReporter_(message);
        return;
    }
    // The message carries the caption of the window whose command failed (the window itself may
    // be unloaded by then).
    ShowFaultBox(window_, caption, message);
}

void Form::ReportFault(const QString& message) {
    ReportError(window_ != nullptr ? window_->windowTitle() : QString(), message);
}

void Form::SetPdfFileChooser(PdfFileChooser chooser) {
    pdfFileChooser_ = std::move(chooser);
}

void Form::ReportError(const QString& caption, const PrintError& fault) {
    if (errorReporter_) {
        errorReporter_(QString::fromUtf8(fault.what()));
        return;
    }
    ReportPrintError(window_, caption, fault, pdfFileChooser_ ? pdfFileChooser_ : ChoosePdfFile);
}

void Form::Load() {
    Announce(FormWindow::staticMetaObject, AnnouncedAs::Window);
    Announce(Picture::staticMetaObject, AnnouncedAs::Image);
    // A window whose controls or wiring cannot be set up is dropped whole, not left half loaded.
    std::unique_ptr<QWidget> window;
    if (frame_.kind == WindowFrame::Kind::Dialog) {
        window = std::make_unique<FormDialog>(*this);
    } else {
        window = std::make_unique<FormWindow>(*this);
    }
    SetUpFrame(*window, frame_);
    CreateControls(*window);
    dispatcher_ = new EventDispatcher(*this, *window);
    window_ = window.release();
    dispatcher_->RaiseLoad();
}

void Form::Show(bool modal) {
    if (modal && frame_.kind != WindowFrame::Kind::Dialog) {
        throw WindowError("The window \"" + std::string(frame_.caption) +
                          "\" is not a dialog, so it cannot be shown modally.");
    }
    if (window_ == nullptr) {
        Load();
        if (window_ == nullptr) {
            return; // unloaded again by its own load handler
        }
        FitIntoScreen(*window_, frame_.kind != WindowFrame::Kind::Companion);
    }
    ShowLoaded(modal);
}

void Form::ShowBeside(const QWidget& anchor) {
    if (window_ == nullptr) {
        Load();
        if (window_ == nullptr) {
            return;
        }
        PlaceBeside(*window_, anchor);
    }
    ShowLoaded(false);
}

void Form::ShowLoaded(bool modal) {
    if (modal) {
        // Returns when the dialog is hidden, which its unloading does.
        static_cast<QDialog*>(window_.data())->exec();
        return;
    }
    window_->show();
    window_->activateWindow();
}

void Form::Unload() {
    if (window_ == nullptr) {
        return;
    }
    QWidget* window = window_;
    window_ = nullptr;
    // Unload may be called from one of this window's own handlers, so the dispatcher and the
    // widgets are deleted once control is back in the event loop.
    dispatcher_->Detach();
    dispatcher_->deleteLater();
    dispatcher_ = nullptr;
    window->hide();
    window->deleteLater();
}

void Form::PrintForm() {
    const QString caption = window_ != nullptr ? window_->windowTitle() : QString();
    PrintWindow(window_, &printReports_,
                [this, caption](const PrintError& fault) { ReportError(caption, fault); });
}

} // namespace vq::forms

#include "form.moc"
