#include "gui/app/MyApp.h"

#include "gui/accounts/PasswordEntryScreen.h"
#include "gui/app/MessageBar.h"
#include "gui/app/Navigator.h"
#include "gui/app/Theme.h"
#include "gui/onboarding/OnboardingScreen.h"

#include <QApplication>
#include <QStackedWidget>

MyApp::MyApp(Registry &registry, bool accountCreated, QWidget *parent)
    : QMainWindow(parent),
      m_stack(new QStackedWidget(this)),
      m_navigator(new Navigator(m_stack, this)),
      m_messages(nullptr)
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        Theme::apply(*app);
    setWindowTitle(QLatin1String(Theme::kTitle));
    setObjectName(QStringLiteral("myApp"));
    m_stack->setObjectName(QStringLiteral("screens"));
    setCentralWidget(m_stack);
    m_messages = new MessageBar(this);
    m_context = std::make_unique<ScreenContext>(ScreenContext{registry, *m_navigator, *m_messages});
    resize(1280, 800);
    setMinimumSize(360, 480);

    if (accountCreated)
        m_navigator->push(new PasswordEntryScreen(*m_context));
    else
        m_navigator->push(new OnboardingScreen(*m_context));
}

MyApp::~MyApp() = default;
