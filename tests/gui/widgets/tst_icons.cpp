// Every icon comes from its SVG file in the resources and takes the colour it is asked for.
#include "gui/widgets/Icons.h"

#include <QFile>
#include <QImage>
#include <QtTest>

class IconsTest : public QObject {
    Q_OBJECT

private slots:
    void everyIconDrawsInItsColour_data()
    {
        QTest::addColumn<Icons::Kind>("kind");
        for (int kind = 0; kind <= int(Icons::Kind::stop); ++kind)
            QTest::addRow("%s", qPrintable(Icons::path(Icons::Kind(kind)))) << Icons::Kind(kind);
    }
    void everyIconDrawsInItsColour()
    {
        QFETCH(Icons::Kind, kind);
        QVERIFY(QFile::exists(Icons::path(kind)));
        const QColor orange(0xFF, 0x98, 0x00);
        const QImage image = Icons::icon(kind, orange, 24).pixmap(QSize(24, 24)).toImage();
        QCOMPARE(image.size(), QSize(24, 24));
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Faint edge pixels lose their colour to rounding in premultiplied alpha.
                if (pixel.alpha() < 128)
                    continue;
                ++drawn;
                QVERIFY2(qAbs(pixel.red() - orange.red()) <= 2 && qAbs(pixel.green() - orange.green()) <= 2 &&
                             qAbs(pixel.blue() - orange.blue()) <= 2,
                         qPrintable(QStringLiteral("(%1,%2) is %3").arg(x).arg(y).arg(pixel.name(QColor::HexArgb))));
            }
        QVERIFY2(drawn > 20, "the icon draws next to nothing");
    }
};

QTEST_MAIN(IconsTest)
#include "tst_icons.moc"
