// Every text of both windows reads on what it stands on (a contrast of 4.5:1 at least) under the
// default palette and under dark ones, measured on the windows' images: for each control the
// most frequent colour of its area is the background, and the pixel that differs most from it
// is the text. The images are kept in the folder named by VQ_SCREENSHOTS.
#include "app/application.h"
#include "runtime/forms/controls.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include <memory>

namespace {

using vq::forms::ContrastRatio;

struct Measured {
    QColor background;
    QColor text;
    double contrast;
};

Measured MeasureTextOn(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int mostFrequent = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        if (count.value() > mostFrequent) {
            mostFrequent = count.value();
            background = count.key();
        }
    }
    Measured measured{QColor(background), QColor(background), 1.0};
    for (auto count = counts.cbegin(); count != counts.cend(); ++count) {
        const double contrast = ContrastRatio(QColor(count.key()), measured.background);
        if (contrast > measured.contrast) {
            measured.text = QColor(count.key());
            measured.contrast = contrast;
        }
    }
    return measured;
}

// A dark scheme of the kind desktop themes offer: light text on dark grey everywhere.
QPalette DarkPalette() {
    QPalette palette(QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    return palette;
}

// Dark window and buttons, but light text boxes and lists: the system's text colours pair with
// their own back colours, not with each other's.
QPalette DarkWindowLightBoxesPalette() {
    QPalette palette = DarkPalette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    return palette;
}

} // namespace

class ColourContrastTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void contrastRatioOfKnownPairs();
    void everyTextReads_data();
    void everyTextReads();

private:
    void check(const QString& paletteName, QWidget& window,
               std::initializer_list<std::pair<const char*, int>> controls);

    QPalette defaultPalette_;
};

void ColourContrastTest::initTestCase() {
    vq::app::PrepareApplication();
    defaultPalette_ = QApplication::palette();
}

void ColourContrastTest::contrastRatioOfKnownPairs() {
    QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
    QCOMPARE(ContrastRatio(Qt::white, Qt::white), 1.0);
    // White on the teal: the unreadable pair a dark desktop produced.
    QCOMPARE(qRound(ContrastRatio(Qt::white, QColor(0, 192, 192)) * 100), 226);
}

void ColourContrastTest::everyTextReads_data() {
    QTest::addColumn<QString>("paletteName");
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("default") << "default" << defaultPalette_;
    QTest::newRow("dark") << "dark" << DarkPalette();
    QTest::newRow("dark window, light boxes")
        << "dark-light-boxes" << DarkWindowLightBoxesPalette();
}

void ColourContrastTest::check(const QString& paletteName, QWidget& window,
                               std::initializer_list<std::pair<const char*, int>> controls) {
    const QString folder = qEnvironmentVariable("VQ_SCREENSHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window.grab().toImage().save(
            QStringLiteral("%1/contrast_%2_%3.png").arg(folder, paletteName, window.objectName()));
    }
    // Each control's area without its border (`inset` pixels), where only its text and its
    // background show, scrolled into view first where the window scrolls (how far depends on the
    // fonts of the machine).
    for (const auto& [name, inset] : controls) {
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(control != nullptr, name);
        for (QWidget* up = control->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                area->ensureWidgetVisible(control, 0, 0);
            }
        }
        const QImage image = window.grab().toImage();
        const QRect area = QRect(control->mapTo(&window, QPoint(0, 0)), control->size())
                               .adjusted(inset, inset, -inset, -inset);
        const Measured measured = MeasureTextOn(image, area);
        qInfo("%-16s %-9s %-11s text %s on %s: %5.2f:1", qPrintable(paletteName),
              qPrintable(window.objectName()), name, qPrintable(measured.text.name()),
              qPrintable(measured.background.name()), measured.contrast);
        QVERIFY2(measured.contrast >= 4.5, name);
    }
}

void ColourContrastTest::everyTextReads() {
    QFETCH(QString, paletteName);
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);

    vq::ui::HelpMsg helpMsg(vq::app::kHelpMsgEventWiring);
    vq::ui::BitTimingDetails details(vq::app::kBitTimingDetailsEventWiring);
    vq::ui::Form1 form1(vq::app::kForm1EventWiring, helpMsg, details);
    form1.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form1.Window()));
    form1.Window()->findChild<QPushButton*>(QStringLiteral("Calculate"))->click();
    // The selection's colours are the system's own pair; the box's text is measured unselected.
    form1.Window()->findChild<QLineEdit*>(QStringLiteral("CpuFreq"))->deselect();
    check(paletteName, *form1.Window(),
          {{"Label9", 0},
           {"Label5", 0},
           {"Label6", 0},
           {"Label1", 0},
           {"CpuFreq", 2},
           {"Calculate", 4},
           {"Label7", 0},
           {"Tosc", 0},
           {"Label2", 0},
           {"Baudrate", 2},
           {"Label8", 0},
           {"Tbit", 0},
           {"PrintMe", 4},
           {"Info", 4},
           {"Label4", 0},
           {"List1", 2}});

    const vq::engine::SearchInputs inputs{16, 500000};
    details.ShowProposal(vq::engine::ListProposals(inputs)[6], inputs, *form1.Window());
    QVERIFY(QTest::qWaitForWindowExposed(details.Window()));
    check(paletteName, *details.Window(),
          {{"RateText", 0},
           {"SamplePointText", 0},
           {"QuantaText", 0},
           {"PropagationText", 0},
           {"ToleranceText", 0},
           {"Register", 0},
           {"Copy", 4},
           {"IpLink", 0},
           {"HostRegisters", 0},
           {"HostBudget", 0},
           {"CopyIpLink", 4}});
    details.Unload();

    helpMsg.Show();
    QVERIFY(QTest::qWaitForWindowExposed(helpMsg.Window()));
    check(paletteName, *helpMsg.Window(), {{"InfoMsg", 2}, {"HelpMsgOK", 4}, {"PrintMe", 4}});
    helpMsg.Unload();
}

QTEST_MAIN(ColourContrastTest)
#include "colour_contrast_test.moc"
