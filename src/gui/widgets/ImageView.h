#pragma once

#include <QPixmap>
#include <QWidget>

// An image of the asset folder, scaled down to fit whatever room the layout gives it (never
// up beyond its preferred size), its proportions kept, centred.
class ImageView : public QWidget {
    Q_OBJECT
public:
    // `assetPath` is the image's resource path (":/assets/logo.png").
    ImageView(const QString &assetPath, QSize preferred, QWidget *parent = nullptr);

    const QString &assetPath() const { return m_assetPath; }
    bool isNull() const { return m_pixmap.isNull(); }

    QSize sizeHint() const override { return m_preferred; }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_assetPath;
    QPixmap m_pixmap;
    QSize m_preferred;
};
