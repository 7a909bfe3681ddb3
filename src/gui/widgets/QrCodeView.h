#pragma once

#include <QWidget>

#include <vector>

// A QR code of a text: level L, the smallest version that holds it, drawn black on a white
// 200 x 200 square with a quiet margin of 10 and no gaps between modules.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 200;
    static constexpr int kQuietMargin = 10;

    explicit QrCodeView(QWidget *parent = nullptr);

    // False (and an empty square) when no QR version holds the text.
    bool setText(const QString &text);
    QString text() const { return m_text; }
    // Modules per side; 0 when nothing is encoded.
    int moduleCount() const { return m_size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_size = 0;
    std::vector<bool> m_modules;
};
