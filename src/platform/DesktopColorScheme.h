#pragma once

#include <QDBusVariant>
#include <QObject>

// The desktop's light or dark preference, as the desktop portal tells it
// (org.freedesktop.portal.Settings, namespace "org.freedesktop.appearance", key "color-scheme").
// Qt 6.4 has no API of its own for it. Without a portal, or before it answered, the preference
// is `none`.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Preference { none, dark, light };
    Q_ENUM(Preference)

    // Asks the portal on the session bus without waiting, and follows its changes.
    explicit DesktopColorScheme(QObject *parent = nullptr);

    Preference preference() const { return m_preference; }

    // The portal's value: 1 prefers dark, 2 prefers light, anything else no preference.
    static Preference fromPortal(uint value);

signals:
    void changed(DesktopColorScheme::Preference preference);

private slots:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void take(Preference preference);

    Preference m_preference = Preference::none;
};
