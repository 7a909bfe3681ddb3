/*
 * Checks a QR decoder and the scanner screen that uses it. Helpers draw QR codes with qrcodegen at
 * a fixed module size and quiet zone, draw a Code 128 barcode with ZXing and a blank page, and
 * wrap a picture into a mapped RGBX video frame of the kind a camera sink receives. Data-driven
 * tests feed decodeQr pictures in several pixel formats and colours, and pictures that must yield
 * nothing. Shell builds a main window whose navigator holds a base widget. openScanner then pushes
 * a QRScannerScreen for a result and counts each completion, so the screen tests can check that
 * exactly one result arrives after a code is read, a sink frame is decoded or the user goes back.
 */
#include "gui/app/MyApp.h"
#include "gui/app/Navigator.h"
#include "gui/wallet/QrDecoder.h"
#include "gui/wallet/QRScannerScreen.h"
#include "gui/widgets/IdleWatcher.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "platform/CredentialStore.h"
#include "platform/HttpClient.h"
#include "platform/PreferenceStore.h"

#define ZX_USE_UTF8
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <qrcodegen/qrcodegen.hpp>

#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QStackedWidget>
#include <QToolButton>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

namespace {
// Together with kQuietZone this sets the picture size: a code n modules wide becomes (n + 2 * 4) *
// 8 pixels on a side, so a 25-module code gives 264 pixels.
constexpr int kModule = 8; // pixels per module
constexpr int kQuietZone = 4; // modules

// Draws in RGB32 and converts only at the end, so every requested format, the one-bit Mono row
// included, starts from the same drawing; decodesQrText checks that the converted format is
// exactly the one asked for.
QImage qrImage(const QString &text, QImage::Format format = QImage::Format_Grayscale8,
              QColor dark = Qt::black, QColor light = Qt::white)
{
    // LOW error correction keeps the code as small as the text allows, with only the data modules
    // to decode.
    const auto code = qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::LOW);
    const int side = (code.getSize() + 2 * kQuietZone) * kModule;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(light);
    QPainter painter(&image);
    for (int y = 0; y < code.getSize(); ++y)
        for (int x = 0; x < code.getSize(); ++x)
            if (code.getModule(x, y))
                painter.fillRect((kQuietZone + x) * kModule, (kQuietZone + y) * kModule, kModule, kModule, dark);
    painter.end();
    return image.convertToFormat(format);
}

QImage code128Image(const std::string &text)
{
    // The matrix is requested at 400 by 120 with a margin of 20, and its set bits are copied below
    // as black (0) on white (255) into an 8-bit grey image.
    const ZXing::BitMatrix bars = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::Code128).setMargin(20).encode(text, 400, 120);
    QImage image(bars.width(), bars.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bars.height(); ++y)
        for (int x = 0; x < bars.width(); ++x)
            image.setPixel(x, y, bars.get(x, y) ? 0 : 255);
    return image;
}

QImage blankImage()
{
    // A white frame with no code in it, used both as a picture with nothing to decode and as a
    // frame the scanner must ignore.
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// What a camera hands over: a mapped frame in one of its own pixel formats.
QVideoFrame videoFrame(const QImage &picture)
{
    // Converting to RGBX8888 makes every row four bytes per pixel, which matches the frame format
    // and the width copied by the memcpy below.
    const QImage image = picture.convertToFormat(QImage::Format_RGBX8888);
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBX8888));
    // An empty frame on a failed map lets the caller's isValid check fail the test instead of
    // writing into memory that is not mapped.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Copies row by row because the frame's bytesPerLine can differ from the image's own row
    // stride.
    for (int y = 0; y < image.height(); ++y)
        memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), image.width() * 4);
    frame.unmap();
    return frame;
}

const QString kAddress = QStringLiteral("3f9a0c7e5b21d48e6a0f3c9d7b1e2a4c5d6e7f8091a2b3c4d5e6f708192a3b4c");
} // namespace

// A window with a screen stack and the holders a screen is given.
struct Shell {
    // Members are built in declaration order: the folder before the preference file inside it, the
    // three stores before the registry, and the registry, navigator, messages and idle watcher
    // before the context that refers to them.
    QTemporaryDir dir;
    PreferenceStore preferences{dir.filePath(QStringLiteral("preferences.ini"))};
    MemoryCredentialStore credentials;
    HttpClient http{{}};
    Registry registry{{preferences, credentials, http, Settings()}};
    QMainWindow window;
    QStackedWidget *stack = new QStackedWidget(&window);
    MessageBar messages{&window};
    Navigator navigator{stack};
    IdleWatcher idle{std::chrono::milliseconds::zero()};
    ScreenContext context{registry, navigator, messages, idle};
    QWidget *base = new QWidget;

    // A QPointer turns null when the screen is deleted, which firstCodeClosesTheScannerOnce waits
    // for.
    QPointer<QRScannerScreen> scanner;
    // Starts as a string so that it differs both from a scanned text and from the invalid QVariant
    // that going back delivers.
    QVariant result = QStringLiteral("unset");
    int completions = 0;
    QObject listener; // destroyed first, so a result that comes while the shell closes is dropped

    Shell()
    {
        window.setCentralWidget(stack);
        window.resize(480, 800);
        base->setObjectName(QStringLiteral("base"));
        // With the base pushed, the stack has depth 1 before the scanner opens and depth 2 while
        // it is open.
        navigator.push(base);
    }

    void openScanner()
    {
        scanner = new QRScannerScreen(context);
        // The callback runs each time the pushForResult task completes, with listener as its
        // context; the counter lets tests see a second delivery, not only a wrong value.
        QCoro::connect(navigator.pushForResult(scanner), &listener, [this](const QVariant &value) {
            result = value;
            ++completions;
        });
    }
};

class QrScannerTest : public QObject {
    Q_OBJECT

private slots:
    void decodesQrText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<bool>("coloured");
        QTest::newRow("address, grey") << kAddress << QImage::Format_Grayscale8 << false;
        QTest::newRow("spaces and non-ASCII, RGB32")
            << QStringLiteral("Zahlung für Jürgen – 東京 ✓") << QImage::Format_RGB32 << false;
        QTest::newRow("URL, RGB888") << QStringLiteral("https://example.org/pay?to=ovn&amount=2.5#memo")
                                     << QImage::Format_RGB888 << false;
        QTest::newRow("surrounding white space kept") << QStringLiteral("  padded address \n")
                                                      << QImage::Format_Grayscale8 << false;
        QTest::newRow("address, one bit per pixel") << kAddress << QImage::Format_Mono << false;
        // Blue modules on red: swapping red and blue inverts their brightness, so a wrong
        // channel order reads nothing.
        QTest::newRow("coloured, RGB32") << kAddress << QImage::Format_RGB32 << true;
        QTest::newRow("coloured, ARGB32 premultiplied") << kAddress << QImage::Format_ARGB32_Premultiplied << true;
        QTest::newRow("coloured, RGBX8888") << kAddress << QImage::Format_RGBX8888 << true;
        QTest::newRow("coloured, RGB888") << kAddress << QImage::Format_RGB888 << true;
        QTest::newRow("coloured, BGR888") << kAddress << QImage::Format_BGR888 << true;
    }

    void decodesQrText()
    {
        QFETCH(QString, text);
        QFETCH(QImage::Format, format);
        QFETCH(bool, coloured);
        // Blue on red for the coloured rows, black on white otherwise; qrImage converts to the
        // requested format either way.
        const QImage image = coloured ? qrImage(text, format, Qt::blue, Qt::red)
                                      : qrImage(text, format);
        QCOMPARE(image.format(), format);
        // The text must come back exactly, surrounding spaces and line break included, as the
        // "surrounding white space kept" row shows.
        QCOMPARE(decodeQr(image), std::optional<QString>(text));
    }

    void ignoresImagesWithoutQr_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("null image") << QImage();
        QTest::newRow("blank page") << blankImage();
        QTest::newRow("Code 128 barcode") << code128Image("ORVAN-128");
    }

    void ignoresImagesWithoutQr()
    {
        QFETCH(QImage, image);
        if (QTest::currentDataTag() == QLatin1String("Code 128 barcode")) {
            // The bars are readable: only the QR restriction keeps them out.
            const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
            // The view passes bytesPerLine as the stride because Qt pads each image row to a
            // multiple of four bytes, which can exceed the width.
            const ZXing::Result any = ZXing::ReadBarcode(
                ZXing::ImageView(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                 int(grey.bytesPerLine())));
            QVERIFY(any.isValid());
            QCOMPARE(any.text(), "ORVAN-128");
        }
        QCOMPARE(decodeQr(image), std::nullopt);
    }

    void firstCodeClosesTheScannerOnce()
    {
        Shell shell;
        shell.openScanner();
        QCOMPARE(shell.navigator.top(), shell.scanner.data());

        // A frame with no code must leave the scanner in place, so the depth stays 2.
        shell.scanner->processFrame(blankImage());
        QCOMPARE(shell.navigator.depth(), 2);

        // The surrounding spaces show that the scanned text is passed on untouched; the second
        // frame arrives while the screen still exists and must neither replace the first result
        // nor complete a second time.
        shell.scanner->processFrame(qrImage(QStringLiteral(" first code ")));
        QVERIFY(shell.scanner); // deleted later, so a frame can still arrive
        shell.scanner->processFrame(qrImage(QStringLiteral("second code")));

        // The result arrives through the event loop, so the count is awaited rather than read at
        // once.
        QTRY_COMPARE(shell.completions, 1);
        QCOMPARE(shell.result, QVariant(QStringLiteral(" first code ")));
        QCOMPARE(shell.navigator.depth(), 1);
        QCOMPARE(shell.navigator.top(), shell.base);
        // After the screen is gone the count is read again, so a second completion during teardown
        // would still be caught.
        QTRY_VERIFY(shell.scanner.isNull());
        QCOMPARE(shell.completions, 1);
    }

    void cameraFramesReachTheDecoder()
    {
        Shell shell;
        shell.openScanner();
        // Setting a frame on the screen's own sink goes the same way a camera frame would, through
        // conversion to the decoder.
        auto *sink = shell.scanner->findChild<QVideoSink *>();
        QVERIFY(sink);
        const QVideoFrame frame = videoFrame(qrImage(kAddress));
        QVERIFY(frame.isValid());
        sink->setVideoFrame(frame);
        QTRY_COMPARE(shell.completions, 1);
        QCOMPARE(shell.result, QVariant(kAddress));
        QCOMPARE(shell.navigator.top(), shell.base);
    }

    void backReturnsNothing_data()
    {
        QTest::addColumn<QKeyCombination>("keys"); // none: the arrow is clicked
        QTest::newRow("arrow") << QKeyCombination();
        QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape);
        QTest::newRow("Alt+Left") << QKeyCombination(Qt::AltModifier, Qt::Key_Left);
    }
    void backReturnsNothing()
    {
        QFETCH(QKeyCombination, keys);
        Shell shell;
        shell.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&shell.window));
        shell.openScanner();
        auto *back = shell.scanner->findChild<QToolButton *>(QStringLiteral("scannerBack"));
        QVERIFY(back);
        QCOMPARE(back->accessibleName(), "Back");
        QCOMPARE(back->toolTip(), "Back");
        QTRY_VERIFY(back->isVisible());

        // A default QKeyCombination has Qt::Key_unknown as its key, which selects the mouse click
        // on the arrow for the "arrow" row.
        if (keys.key() == Qt::Key_unknown)
            QTest::mouseClick(back, Qt::LeftButton);
        else
            QTest::keyClick(shell.scanner, keys.key(), keys.keyboardModifiers());
        // A frame that was already on its way must not close the screen below.
        QVERIFY(shell.scanner);
        // A code decoded after going back must not complete a second time, so the count stays 1
        // and the result is the invalid QVariant of going back.
        shell.scanner->processFrame(qrImage(kAddress));

        QTRY_COMPARE(shell.completions, 1);
        QVERIFY(!shell.result.isValid());
        QCOMPARE(shell.navigator.depth(), 1);
        QCOMPARE(shell.navigator.top(), shell.base);
    }

    void withoutCameraShowsMessage()
    {
        // The message only shows when there is no video input, so the test cannot run on a machine
        // that has one.
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera");
        Shell shell;
        shell.window.show();
        shell.openScanner();
        auto *message = shell.scanner->findChild<QLabel *>(QStringLiteral("scannerMessage"));
        QVERIFY(message);
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(message->text(), "No camera found. Connect a camera to scan a QR code.");
        QVERIFY(!shell.scanner->findChild<QWidget *>(QStringLiteral("scannerPreview"))->isVisible());
        QCOMPARE(shell.scanner->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), "Scan QR Code");
    }
};

QTEST_MAIN(QrScannerTest)
#include "tst_qrscanner.moc"
