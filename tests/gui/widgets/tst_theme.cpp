// The two looks: every token has a colour in each, body and muted text read at 4.5:1 or more,
// and a change of look reaches what is already on screen (stylesheet, palette, icons), System
// following a stand-in for the desktop portal.
#include "gui/widgets/Icons.h"
#include "gui/widgets/Theme.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QFrame>
#include <QLabel>
#include <QMetaEnum>
#include <QVBoxLayout>
#include <QtTest>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Answers Read for the appearance colour-scheme key from its scheme field, and lets the test emit
// SettingChanged by hand to play a desktop change.
class PortalSettings : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit PortalSettings(QObject *portal) : QDBusAbstractAdaptor(portal) {}

    // The freedesktop colour-scheme value: 0 for no preference, 1 for dark, 2 for light.
    uint scheme = 0;

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant());
        // The uint is wrapped in two variants, so whoever reads the reply finds a variant inside a
        // variant before the value. Any other group or key gets an empty variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }

signals:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

// Lets the palette tests read either look's file directly from the resources without switching the
// application's look.
QString paletteOf(Theme::Look look)
{
    return look == Theme::Look::light ? QStringLiteral(":/assets/theme/light.palette")
                                      : QStringLiteral(":/assets/theme/dark.palette");
}

// The colour a widget shows in its middle.
QColor shownAt(QWidget &widget)
{
    // grab() renders the widget into an image; for the 80 by 40 card this reads pixel (40, 20).
    return widget.grab().toImage().pixelColor(widget.width() / 2, widget.height() / 2);
}

// How much of `colour` an icon shows: the first solid pixel's colour.
QColor iconColour(const QIcon &icon)
{
    const QImage image = icon.pixmap(QSize(24, 24)).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() == 255)
                return image.pixelColor(x, y);
    // An icon with no fully opaque pixel gives an invalid colour, which equals no token's colour,
    // so such an icon fails the comparisons.
    return {};
}
} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    // Going back to dark after each test gives the next one a fixed starting point, whatever look
    // the last test left.
    void cleanup() { Theme::choose(Theme::Choice::dark); }

    void everyTokenHasAColourInEveryLook_data()
    {
        QTest::addColumn<Theme::Look>("look");
        QTest::newRow("dark") << Theme::Look::dark;
        QTest::newRow("light") << Theme::Look::light;
    }
    void everyTokenHasAColourInEveryLook()
    {
        QFETCH(Theme::Look, look);
        // A token the palette lacks comes back from value() as an invalid QColor, and the failure
        // message is that token's name.
        const QHash<Theme::Token, QColor> colours = Theme::readPalette(paletteOf(look));
        const QMetaEnum tokens = QMetaEnum::fromType<Theme::Token>();
        for (int i = 0; i < tokens.keyCount(); ++i)
            QVERIFY2(colours.value(Theme::Token(tokens.value(i))).isValid(), tokens.key(i));
        // The stylesheet names no token the palettes lack.
        Theme::setLook(look);
        QVERIFY(!qApp->styleSheet().isEmpty());
        // Non-greedy with dots matching newlines, so each comment, even one spanning lines, is cut
        // on its own; an '@' left in the rest counts as a token no palette replaced.
        static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                                QRegularExpression::DotMatchesEverythingOption);
        QVERIFY2(!QString(qApp->styleSheet()).remove(comment).contains(u'@'), "a token the palettes do not name");
    }

    void contrastIsMeasuredAsWcagDoes_data()
    {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("expected");
        // The ratio is (L1 + 0.05) / (L2 + 0.05) of relative luminances, lighter on top: white 1
        // and black 0 give 1.05 / 0.05 = 21, whichever is the foreground.
        QTest::newRow("black on white") << QColor(0, 0, 0) << QColor(255, 255, 255) << 21.0;
        QTest::newRow("white on black") << QColor(255, 255, 255) << QColor(0, 0, 0) << 21.0;
        QTest::newRow("the same") << QColor(0x77, 0x77, 0x77) << QColor(0x77, 0x77, 0x77) << 1.0;
        // 0x77 is 0.467 of full; linearised, ((0.467 + 0.055) / 1.055)^2.4 = 0.1845, so 1.05 /
        // 0.2345 = 4.48, just under the 4.5 the palettes must reach.
        QTest::newRow("#777 on white") << QColor(0x77, 0x77, 0x77) << QColor(255, 255, 255) << 4.48;
        // Translucent text is measured as it shows: blended over its background.
        QTest::newRow("white at half on black") << QColor(255, 255, 255, 128) << QColor(0, 0, 0) << 5.32;
    }
    void contrastIsMeasuredAsWcagDoes()
    {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, expected);
        // A tolerance of 0.02 absorbs rounding in the expected values: white at alpha 128 over
        // black blends to 128 of 255, luminance 0.216, so 0.266 / 0.05 = 5.32.
        QVERIFY2(qAbs(Theme::contrast(foreground, background) - expected) < 0.02,
                 qPrintable(QString::number(Theme::contrast(foreground, background))));
    }

    // Text the person reads, on every ground it stands on, at 4.5:1 or more in both looks.
    void textReadsInBothLooks_data()
    {
        QTest::addColumn<Theme::Look>("look");
        QTest::addColumn<Theme::Token>("text");
        QTest::addColumn<Theme::Token>("ground");
        using T = Theme::Token;
        // 24 pairs of text token and the ground it appears on; each runs in both looks, 48 rows
        // named like "dark: textMuted on card".
        const std::pair<T, T> pairs[] = {
            {T::text, T::window},       {T::text, T::surface},     {T::text, T::field},      {T::text, T::card},
            {T::text, T::sidebar},      {T::text, T::panel},       {T::textMuted, T::window}, {T::textMuted, T::surface},
            {T::textMuted, T::field},   {T::textMuted, T::card},   {T::textFaint, T::window}, {T::textFaint, T::surface},
            {T::textFaint, T::panel},   {T::textGrey, T::window},  {T::primary, T::window},   {T::primary, T::surface},
            {T::danger, T::window},     {T::danger, T::field},     {T::success, T::window},   {T::success, T::panel},
            {T::warning, T::window},    {T::warning, T::surface},  {T::onPrimary, T::primary}, {T::onMessage, T::message},
        };
        const QMetaEnum tokens = QMetaEnum::fromType<Theme::Token>();
        for (const Theme::Look look : {Theme::Look::dark, Theme::Look::light})
            for (const auto &[text, ground] : pairs)
                QTest::addRow("%s: %s on %s", look == Theme::Look::dark ? "dark" : "light", tokens.valueToKey(int(text)),
                              tokens.valueToKey(int(ground)))
                    << look << text << ground;
    }
    void textReadsInBothLooks()
    {
        QFETCH(Theme::Look, look);
        QFETCH(Theme::Token, text);
        QFETCH(Theme::Token, ground);
        const QHash<Theme::Token, QColor> colours = Theme::readPalette(paletteOf(look));
        const double ratio = Theme::contrast(colours.value(text), colours.value(ground));
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
    }

    // What is on screen takes the new look at once: the stylesheet's grounds, the palette, the
    // icons drawn from a token; QR codes keep their dark on light.
    void aChangeOfLookReachesWhatIsShown()
    {
        Theme::choose(Theme::Choice::dark);
        QWidget screen;
        auto *layout = new QVBoxLayout(&screen);
        auto *card = new QFrame;
        // The object name and the styled-background attribute let the application stylesheet paint
        // this frame's ground, expected to be the field token's colour.
        card->setObjectName(QStringLiteral("confirmCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setFixedSize(80, 40);
        auto *muted = Theme::label("muted", QStringLiteral("Muted"), Theme::Text::small);
        Theme::tone(muted, "muted");
        layout->addWidget(card);
        layout->addWidget(muted);
        // Built once from a token rather than a fixed colour; the same QIcon must draw in the new
        // primary after the switch, so its pixmaps follow the current look.
        const QIcon icon = Icons::icon(Icons::Kind::copy, Theme::Token::primary);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        const QColor darkCard = shownAt(*card);
        QCOMPARE(darkCard, Theme::color(Theme::Token::field));
        QCOMPARE(iconColour(icon), Theme::color(Theme::Token::primary));
        QCOMPARE(qApp->palette().color(QPalette::Window), Theme::color(Theme::Token::window));

        Theme::choose(Theme::Choice::light);
        QCOMPARE(Theme::look(), Theme::Look::light);
        // The restyle may reach the screen only after events are processed, so this compare
        // retries; the next line proves the ground really changed.
        QTRY_COMPARE(shownAt(*card), Theme::color(Theme::Token::field));
        QVERIFY(shownAt(*card) != darkCard);
        QCOMPARE(muted->palette().color(QPalette::WindowText), Theme::color(Theme::Token::textMuted));
        QCOMPARE(iconColour(icon), Theme::color(Theme::Token::primary));
        QCOMPARE(qApp->palette().color(QPalette::Window), Theme::color(Theme::Token::window));
        // The QR tokens must stay pure black and white even with the light look active.
        QCOMPARE(Theme::color(Theme::Token::qrInk), QColor(Qt::black));
        QCOMPARE(Theme::color(Theme::Token::qrPaper), QColor(Qt::white));

        Theme::choose(Theme::Choice::dark);
        QTRY_COMPARE(shownAt(*card), darkCard);
    }

    // System follows the desktop: its preference when chosen, and its changes after.
    void systemFollowsTheDesktop()
    {
        // Without a session bus nothing can play the portal, so the test is skipped rather than
        // failed.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        // The portal on a connection of its own, as another program on the bus.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QObject portal;
        // Owned by portal through the adaptor's parent, so it needs no delete; the test sets its
        // field and emits its signal directly.
        auto *settings = new PortalSettings(&portal);
        settings->scheme = 2; // light
        QVERIFY(bus.registerObject(kPath, &portal));
        // The object goes up before the name is taken, so anyone who sees the name appear can
        // already call Read at the path.
        QVERIFY(bus.registerService(kService));

        Theme::choose(Theme::Choice::system);
        QCOMPARE(Theme::choice(), Theme::Choice::system);
        // Up to 5 s, since the portal's answer may arrive after choose() has returned.
        QTRY_COMPARE_WITH_TIMEOUT(Theme::look(), Theme::Look::light, 5000);
        emit settings->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                      QDBusVariant(QVariant::fromValue(1u)));
        // Scheme 1 is dark; the signal travels over the bus, so the change is awaited rather than
        // expected at once.
        QTRY_COMPARE(Theme::look(), Theme::Look::dark);
        emit settings->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                      QDBusVariant(QVariant::fromValue(2u)));
        QTRY_COMPARE(Theme::look(), Theme::Look::light);

        // Another choice stops the following.
        Theme::choose(Theme::Choice::dark);
        emit settings->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                      QDBusVariant(QVariant::fromValue(2u)));
        // 200 ms for the signal to arrive, so a look still following the desktop would have turned
        // light by the check.
        QTest::qWait(200);
        QCOMPARE(Theme::look(), Theme::Look::dark);
        bus.unregisterService(kService);
        bus.unregisterObject(kPath);
    }
};

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
