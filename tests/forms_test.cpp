// The window layer on its own, with a small form made for the test.
#include "runtime/forms/controls.h"
#include "runtime/forms/fault_regime.h"
#include "runtime/forms/form.h"

#include <QApplication>
#include <QtTest>

#include <array>
#include <stdexcept>

namespace {

using vq::forms::Event;
using vq::forms::EventBinding;

// A box that refuses to be left while empty, a button that fails, a button that closes.
class TestForm : public vq::forms::Form {
public:
    // The base receives *this before loads and Box below are initialised, and a virtual call from
    // its constructor could not reach CreateControls here. The controls therefore come into being
    // when the form is shown, not when it is constructed.
    explicit TestForm(std::span<const EventBinding<TestForm>> wiring,
                      vq::forms::WindowFrame::Kind kind = vq::forms::WindowFrame::Kind::Main)
        : Form(*this, wiring,
               {.kind = kind,
                .name = "TestForm",
                .caption = "Test form",
                .clientArea = QRect(0, 0, 200, 100),
                .minimiseButton = false,
                .underlinedFont = false}) {}

    void Form_Load() { ++loads; }
    // Puts the focus back from inside the event that reports its loss, so an empty box holds the
    // user until it has some text.
    void Box_LostFocus() {
        if (Box->Text().empty()) {
            Box->SetFocus();
        }
    }
    void Fail_Click() { throw std::runtime_error("the command failed"); }
    // The window is unloaded while the click of one of its own buttons is still being delivered,
    // so the widgets must outlive this call.
    void Close_Click() { Unload(); }

    // Belongs to the form object, not to its window, so it goes on counting when the same form is
    // loaded again.
    int loads = 0;
    // Owned by the window through its Qt parent and set anew by each CreateControls; use it only
    // while the form is loaded.
    vq::forms::TextBox* Box = nullptr;

protected:
    // The object names are what the wiring tables and findChild look controls up by. Creation
    // order matters too: Qt's default tab order follows it, so Tab leads from Box to Other.
    void CreateControls(QWidget& window) override {
        Box = new vq::forms::TextBox(&window, 2);
        Box->setObjectName(QStringLiteral("Box"));
        Box->setGeometry(5, 5, 60, 20);
        auto* other = new vq::forms::TextBox(&window, 2);
        other->setObjectName(QStringLiteral("Other"));
        other->setGeometry(5, 30, 60, 20);
        vq::forms::CreateCommandButton(window, "Fail", "Fail", QRect(100, 5, 60, 25), 0x80000005,
                                       QStringLiteral("Fails"));
        vq::forms::CreateCommandButton(window, "Close", "Close", QRect(100, 40, 60, 25), 0x80000005,
                                       QStringLiteral("Closes the window"));
    }
};

// The entries are pointers to members, bound to no object, so one static table serves many forms.
constexpr std::array<EventBinding<TestForm>, 4> kWiring{{
    {"", Event::Load, &TestForm::Form_Load},
    {"Box", Event::LostFocus, &TestForm::Box_LostFocus},
    {"Fail", Event::Click, &TestForm::Fail_Click},
    {"Close", Event::Click, &TestForm::Close_Click},
}};

// The handler exists but no control is called Missing, so only the name can make loading fail.
constexpr std::array<EventBinding<TestForm>, 1> kWiringToNothing{{
    {"Missing", Event::Click, &TestForm::Close_Click},
}};

// Events that the controls named cannot raise: a box has no lines, a button holds no number.
constexpr std::array<EventBinding<TestForm>, 1> kDoubleClickOnABox{{
    {"Box", Event::DblClick, &TestForm::Close_Click},
}};
constexpr std::array<EventBinding<TestForm>, 1> kChangeOfAButton{{
    {"Close", Event::Change, &TestForm::Close_Click},
}};

} // namespace

// Each slot is a test run by Qt Test and builds what it needs locally, so no form carries over to
// the next.
class FormsTest : public QObject {
    Q_OBJECT

private slots:
    void aFaultInAHandlerIsReportedAndTheWindowGoesOn();
    void aCommandOfAnyWindowHasItsFaultReported();
    void aHandlerMayUnloadItsOwnWindowAndTheNextShowLoadsAnew();
    void modalShowReturnsWhenTheDialogIsUnloaded();
    void onlyADialogIsShownModally();
    void focusHandedBackFromFocusLostStays();
    void programTextsAreShownWholeWhileTypingStaysLimited();
    void wiringToAMissingControlIsAnError();
    void wiringAnEventTheControlCannotRaiseIsAnError();
};

void FormsTest::aFaultInAHandlerIsReportedAndTheWindowGoesOn() {
    TestForm form(kWiring);
    QStringList messages;
    form.SetErrorReporter([&](const QString& message) { messages << message; });
    form.Show();
    // click() runs the handler before it returns, so the message can be checked at once without an
    // event loop.
    form.Window()->findChild<QPushButton*>(QStringLiteral("Fail"))->click();
    QCOMPARE(messages, QStringList{QStringLiteral("the command failed")});
    QVERIFY(form.IsLoaded());
}

// The regime that windows other than forms run their slots under: any fault becomes one message.
void FormsTest::aCommandOfAnyWindowHasItsFaultReported() {
    const struct {
        const char* name;
        std::function<void()> command;
        QStringList messages;
    } cases[] = {
        {"no fault", [] {}, {}},
        {"a standard fault",
         [] { throw std::runtime_error("the command failed"); },
         {QStringLiteral("the command failed")}},
        {"a fault of no standard type",
         [] { throw 3; },
         {QStringLiteral("An unexpected fault stopped the last command.")}},
    };
    // An empty list expects the reporter not to be called at all. The thrown int has no what(),
    // hence the fixed text in its row.
    for (const auto& c : cases) {
        QStringList messages;
        vq::forms::RunCommand(c.command, [&](const QString& message) { messages << message; });
        QVERIFY2(messages == c.messages, c.name);
    }
}

void FormsTest::aHandlerMayUnloadItsOwnWindowAndTheNextShowLoadsAnew() {
    TestForm form(kWiring);
    form.Show();
    // A QPointer turns null when its widget is destroyed. IsLoaded() is false right after the
    // click, but the widget may go later, so QTRY_VERIFY below runs the event loop until it has.
    QPointer<QWidget> firstWindow = form.Window();
    firstWindow->findChild<QPushButton*>(QStringLiteral("Close"))->click();
    QVERIFY(!form.IsLoaded());
    QTRY_VERIFY(firstWindow.isNull());
    form.Show();
    QVERIFY(form.IsLoaded());
    QCOMPARE(form.loads, 2);
}

void FormsTest::modalShowReturnsWhenTheDialogIsUnloaded() {
    TestForm form(kWiring, vq::forms::WindowFrame::Kind::Dialog);
    bool wasModal = false;
    // Must be queued before Show(true), which blocks: the timer fires inside the dialog's own
    // event loop, and its click on Close is what lets Show return. The result is kept in wasModal
    // because a failed QVERIFY in the lambda would leave only the lambda.
    QTimer::singleShot(0, this, [&] {
        wasModal = QApplication::activeModalWidget() == form.Window();
        form.Window()->findChild<QPushButton*>(QStringLiteral("Close"))->click();
    });
    form.Show(true);
    QVERIFY(wasModal);
    QVERIFY(!form.IsLoaded());
}

void FormsTest::onlyADialogIsShownModally() {
    TestForm form(kWiring);
    QVERIFY_THROWS_EXCEPTION(vq::forms::WindowError, form.Show(true));
    QVERIFY(!form.IsLoaded());
}

void FormsTest::focusHandedBackFromFocusLostStays() {
    TestForm form(kWiring);
    form.Show();
    // A widget has the keyboard focus only in an active window, so the hasFocus() checks would
    // fail without this wait.
    QVERIFY(QTest::qWaitForWindowActive(form.Window()));
    form.Box->setFocus(Qt::OtherFocusReason);
    QVERIFY(form.Box->hasFocus());
    QTest::keyClick(form.Window()->windowHandle(), Qt::Key_Tab);
    QVERIFY(form.Box->hasFocus());
    // With text in the box, Box_LostFocus no longer takes the focus back and the same key now
    // reaches Other.
    form.Box->SetText("ok");
    QTest::keyClick(form.Window()->windowHandle(), Qt::Key_Tab);
    QVERIFY(form.Window()->findChild<QWidget*>(QStringLiteral("Other"))->hasFocus());
}

void FormsTest::programTextsAreShownWholeWhileTypingStaysLimited() {
    vq::forms::TextBox box(nullptr, 2);
    box.SetText("0.5");
    QCOMPARE(box.Text(), std::string("0.5"));
    // Typing replaces the selected "0.5": 1 and 2 fill the limit of two characters and 3 is
    // dropped. SetText above put in three characters in spite of that limit.
    box.selectAll();
    QTest::keyClicks(&box, QStringLiteral("123"));
    QCOMPARE(box.Text(), std::string("12"));
    box.SetSelStart(0);
    box.SetSelLength(1);
    QCOMPARE(box.selectedText(), QStringLiteral("1"));
}

void FormsTest::wiringToAMissingControlIsAnError() {
    TestForm form(kWiringToNothing);
    QVERIFY_THROWS_EXCEPTION(vq::forms::WindowError, form.Show());
    QVERIFY(!form.IsLoaded());
}

void FormsTest::wiringAnEventTheControlCannotRaiseIsAnError() {
    // Box and Close both exist, so in these two forms the lookup by name succeeds and the event
    // alone is refused.
    TestForm doubleClicked(kDoubleClickOnABox);
    QVERIFY_THROWS_EXCEPTION(vq::forms::WindowError, doubleClicked.Show());
    QVERIFY(!doubleClicked.IsLoaded());
    TestForm changed(kChangeOfAButton);
    QVERIFY_THROWS_EXCEPTION(vq::forms::WindowError, changed.Show());
    QVERIFY(!changed.IsLoaded());
}

QTEST_MAIN(FormsTest)
#include "forms_test.moc"
