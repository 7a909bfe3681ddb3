// The desktop's light or dark preference, read from a portal on a real session bus: the suite
// registers a stand-in for the portal's Settings interface, as xdg-desktop-portal serves it.
#include "platform/DesktopColorScheme.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QtTest>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

class PortalSettings : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit PortalSettings(QObject *portal) : QDBusAbstractAdaptor(portal) {}

    uint scheme = 0;
    bool nested = true; // the older portals' variant of a variant

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant());
        const QVariant value = QVariant::fromValue(scheme);
        return nested ? QDBusVariant(QVariant::fromValue(QDBusVariant(value))) : QDBusVariant(value);
    }

signals:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};
} // namespace

class ColorSchemeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus");
        QVERIFY(QDBusConnection::sessionBus().registerObject(kPath, &m_portal));
    }

    void readsThePreference_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<DesktopColorScheme::Preference>("expected");
        QTest::newRow("dark") << 1u << true << DesktopColorScheme::Preference::dark;
        QTest::newRow("light") << 2u << true << DesktopColorScheme::Preference::light;
        QTest::newRow("light, one variant") << 2u << false << DesktopColorScheme::Preference::light;
        QTest::newRow("no preference") << 0u << true << DesktopColorScheme::Preference::none;
        QTest::newRow("a value no portal writes") << 7u << true << DesktopColorScheme::Preference::none;
    }
    void readsThePreference()
    {
        QFETCH(uint, scheme);
        QFETCH(bool, nested);
        QFETCH(DesktopColorScheme::Preference, expected);
        QVERIFY(QDBusConnection::sessionBus().registerService(kService));
        m_adaptor->scheme = scheme;
        m_adaptor->nested = nested;
        DesktopColorScheme desktop;
        QSignalSpy changed(&desktop, &DesktopColorScheme::changed);
        if (expected != DesktopColorScheme::Preference::none)
            QVERIFY(changed.wait(5000));
        else
            QVERIFY(!changed.wait(300));
        QCOMPARE(desktop.preference(), expected);
        QDBusConnection::sessionBus().unregisterService(kService);
    }

    // The desktop switched while the wallet runs: the new preference follows at once; other
    // settings of the portal change nothing.
    void followsChanges()
    {
        QVERIFY(QDBusConnection::sessionBus().registerService(kService));
        m_adaptor->scheme = 1;
        DesktopColorScheme desktop;
        QSignalSpy changed(&desktop, &DesktopColorScheme::changed);
        QVERIFY(changed.wait(5000));
        emit m_adaptor->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                                       QDBusVariant(QVariant::fromValue(2u)));
        emit m_adaptor->SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                       QDBusVariant(QVariant::fromValue(2u)));
        QTRY_COMPARE(desktop.preference(), DesktopColorScheme::Preference::light);
        QCOMPARE(changed.size(), 2);
        QDBusConnection::sessionBus().unregisterService(kService);
    }

    void withoutAPortalThereIsNoPreference()
    {
        DesktopColorScheme desktop;
        QSignalSpy changed(&desktop, &DesktopColorScheme::changed);
        QVERIFY(!changed.wait(300));
        QCOMPARE(desktop.preference(), DesktopColorScheme::Preference::none);
    }

private:
    QObject m_portal;
    PortalSettings *m_adaptor = new PortalSettings(&m_portal);
};

QTEST_GUILESS_MAIN(ColorSchemeTest)
#include "tst_colorscheme.moc"
