#pragma once

#include <QPointer>
#include <QWidget>

struct ScreenContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QrCodeView;
class QVBoxLayout;

// Shows the own address to be paid: as a QR code, and as a short text that copies the full
// address. An amount or a message asked for turns the QR code into an `ovn:` payment link,
// which a second button copies. The address is read from the preferences afresh on every build.
class ReceiveScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReceiveScreen(ScreenContext &context, QWidget *parent = nullptr);

    // "abcdef...hijk" for addresses over 10 UTF-16 code units; shorter ones whole.
    static QString _truncateAddress(const QString &address);

private:
    // Reads the address again and rebuilds the body.
    void build();
    QString _getPublicAddress();
    void _copyToClipboard(const QString &address);
    QWidget *_buildContent(const QString &address);
    QWidget *centredText(const char *objectName, const QString &text);
    void setBody(QWidget *body);
    // The request's amount and message under the QR card, and the link they make.
    QWidget *buildRequestForm();
    void showRequest();
    // The link of the filled request; empty while the amount is not a plain decimal.
    QString requestLink() const;

    ScreenContext &m_context;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_body = nullptr;
    QString m_address;
    QPointer<QrCodeView> m_qr;
    QPointer<QLineEdit> m_requestAmount;
    QPointer<QLabel> m_requestAmountError;
    QPointer<QLineEdit> m_requestMessage;
    QPointer<QPushButton> m_copyLink;
};
