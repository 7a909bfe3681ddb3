/*
 * Reads a QR code from the camera and closes the screen with the decoded text. The constructor
 * prefers a back-facing camera, picks the format nearest 1280×720, and routes its frames through a
 * QVideoSink into frameArrived. frameArrived keeps only the newest frame and queues
 * takeLatestFrame, which paints that frame into Preview and hands it to processFrame. The first
 * successful decode sets m_done, stops the camera and pops the screen with the text. The camera
 * runs only while the screen is shown and nothing has been decoded yet. A missing or failing
 * camera swaps the preview for a message in the same stacked layout.
 */
#include "gui/wallet/QRScannerScreen.h"

#include "gui/wallet/QrDecoder.h"
#include "gui/widgets/AppBar.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Theme.h"

#include <QCamera>
#include <QCameraDevice>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoSink>

#include <algorithm>
#include <cstdlib>

// The camera picture, letterboxed. Painted from the frames the decoder sees, so no native
// video window covers the message bar.
class QRScannerScreen::Preview : public QWidget {
public:
    // paintEvent fills every pixel itself, so the opaque-paint attribute lets Qt skip clearing the
    // background first.
    explicit Preview(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("scannerPreview"));
        setAccessibleName(QRScannerScreen::tr("Camera view"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void setImage(const QImage &image)
    {
        m_image = image;
        update();
    }

protected:
    // The frame is drawn letterboxed. For example, a 1280×720 frame in a 400×400 widget is scaled
    // to 400×225 and centred, which leaves bands of about 87 pixels above and below in the camera
    // colour.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // This fill comes before the null check, so the widget shows a plain field of the camera
        // colour until the first frame arrives.
        painter.fillRect(rect(), Theme::color(Theme::Token::camera));
        if (m_image.isNull())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QRect target(QPoint(), m_image.size().scaled(size(), Qt::KeepAspectRatio));
        target.moveCenter(rect().center());
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

namespace {
// Takes the first back-facing device in list order, otherwise the first device of any kind. When
// there is no device at all it returns a null device, which the constructor checks.
QCameraDevice chooseCamera()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice &camera : cameras)
        if (camera.position() == QCameraDevice::BackFace)
            return camera;
    return cameras.isEmpty() ? QCameraDevice() : cameras.first();
}

// Near 720p: sharp enough for a code held at arm's length, light enough to decode every frame.
QCameraFormat mediumFormat(const QCameraDevice &camera)
{
    const QList<QCameraFormat> formats = camera.videoFormats();
    if (formats.isEmpty())
        return {};
    // The distance is the absolute difference in pixel count from 921,600. The qint64 product
    // keeps large resolutions from overflowing int.
    const auto distance = [](const QCameraFormat &format) {
        return std::llabs(qint64(format.resolution().width()) * format.resolution().height() - 1280 * 720);
    };
    // A nearer pixel count wins, and on a tie the higher maximum frame rate wins. For example,
    // 640×480 (614,400 away) beats 1920×1080 (1,152,000 away), and 1280×720 at 60 fps beats
    // 1280×720 at 30 fps.
    return *std::min_element(formats.begin(), formats.end(), [&](const QCameraFormat &a, const QCameraFormat &b) {
        if (distance(a) != distance(b))
            return distance(a) < distance(b);
        return a.maxFrameRate() > b.maxFrameRate();
    });
}
} // namespace

QRScannerScreen::QRScannerScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("qrScannerScreen"));

    auto *appBar = new AppBar(tr("Scan QR Code"), this);
    appBar->setAttribute(Qt::WA_StyledBackground);
    Theme::name(appBar->backButton(), "scannerBack", tr("Back"));
    // A pop without a value closes the screen with nothing. The top check keeps a late click from
    // closing a screen that was pushed above this one.
    connect(appBar, &AppBar::backClicked, this, [this] {
        if (m_context.navigator.top() == this)
            m_context.navigator.pop();
    });

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("scannerBody"));
    m_preview = new Preview(body);
    m_message = Theme::label("scannerMessage", QString(), Theme::Text::small, body);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setContentsMargins(32, 32, 32, 32);
    m_body = new QStackedLayout(body);
    m_body->addWidget(m_preview);
    m_body->addWidget(m_message);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(body, 1);

    // The sink exists even when there is no camera, so its connection is made before the camera
    // check.
    m_sink = new QVideoSink(this);
    // The sink may signal from the capture thread; this queues each frame to the UI thread.
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &QRScannerScreen::frameArrived);

    const QCameraDevice device = chooseCamera();
    // With no device, m_camera stays null. The destructor and the show and hide handlers all test
    // it for that reason.
    if (device.isNull()) {
        showMessage(tr("No camera found. Connect a camera to scan a QR code."));
        return;
    }
    m_session = new QMediaCaptureSession(this);
    m_camera = new QCamera(device, this);
    // If the device lists no formats, the camera keeps its own default format.
    if (const QCameraFormat format = mediumFormat(device); !format.isNull())
        m_camera->setCameraFormat(format);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
        showMessage(text.isEmpty() ? tr("The camera could not be started.")
                                   : tr("The camera could not be used: %1").arg(text));
    });
    // Becoming active brings the preview back in front of any message shown earlier.
    connect(m_camera, &QCamera::activeChanged, this, [this](bool active) {
        if (active)
            m_body->setCurrentWidget(m_preview);
    });
}

// Stops capture before the QObject children (the camera and the session) are deleted.
QRScannerScreen::~QRScannerScreen()
{
    if (m_camera)
        m_camera->stop();
}

// Once a code has been decoded, showing the screen again does not restart the camera.
void QRScannerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_camera && !m_done)
        m_camera->start();
}

// Stops the camera whenever the screen is hidden, for example when another screen covers it.
void QRScannerScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_camera)
        m_camera->stop();
}

void QRScannerScreen::showMessage(const QString &text)
{
    m_message->setText(text);
    m_body->setCurrentWidget(m_message);
}

// Only one takeLatestFrame call is pending at a time; later frames just replace m_latest. If three
// frames arrive before the UI thread runs, one call decodes the third, and the first two are
// dropped.
void QRScannerScreen::frameArrived(const QVideoFrame &frame)
{
    m_latest = frame;
    if (m_frameQueued)
        return;
    m_frameQueued = true;
    // Posted behind the frames still waiting in the queue, so it takes the newest of them.
    QMetaObject::invokeMethod(this, &QRScannerScreen::takeLatestFrame, Qt::QueuedConnection);
}

// The flag is cleared first, so a frame that arrives while this call decodes posts a new call. The
// exchange empties m_latest, so the taken frame is not held twice.
void QRScannerScreen::takeLatestFrame()
{
    m_frameQueued = false;
    const QVideoFrame frame = std::exchange(m_latest, QVideoFrame());
    if (m_done || !frame.isValid())
        return;
    const QImage image = frame.toImage();
    m_preview->setImage(image);
    processFrame(image);
}

// Frames that are still queued after a success, or that arrive after the screen lost the top of
// the stack, are ignored.
void QRScannerScreen::processFrame(const QImage &frame)
{
    // A screen already taken off the stack (it is deleted later) must not close the one below.
    if (m_done || m_context.navigator.top() != this)
        return;
    const std::optional<QString> text = decodeQr(frame);
    if (!text)
        return;
    // m_done is set before the pop so that queued frames and a later showEvent do nothing.
    m_done = true;
    if (m_camera)
        m_camera->stop();
    // The caller receives a QVariant holding a QString. A back press yields an empty QVariant
    // instead.
    m_context.navigator.pop(QVariant(*text));
}
