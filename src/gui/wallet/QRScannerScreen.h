#pragma once

#include <QVideoFrame>
#include <QWidget>

struct ScreenContext;
class QCamera;
class QImage;
class QLabel;
class QMediaCaptureSession;
class QStackedLayout;
class QVideoSink;

// Reads a QR code with the camera. It closes with the decoded text, or with nothing when the
// user goes back.
class QRScannerScreen : public QWidget {
    Q_OBJECT
public:
    explicit QRScannerScreen(ScreenContext &context, QWidget *parent = nullptr);
    ~QRScannerScreen() override;

    // Decodes one camera frame; the first code found closes the screen with its text.
    // Public so that frames can be fed without a camera.
    void processFrame(const QImage &frame);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Preview;

    void frameArrived(const QVideoFrame &frame);
    void takeLatestFrame();
    void showMessage(const QString &text);

    ScreenContext &m_context;
    Preview *m_preview;
    QLabel *m_message;
    QStackedLayout *m_body; // the camera picture or a message
    QMediaCaptureSession *m_session = nullptr;
    QCamera *m_camera = nullptr;
    QVideoSink *m_sink = nullptr;
    // Frames come faster than they decode: only the newest one waits, the rest are dropped.
    QVideoFrame m_latest;
    bool m_frameQueued = false;
    bool m_done = false;
};
