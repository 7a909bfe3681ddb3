#pragma once

class IdleWatcher;
class MessageBar;
class Registry;
class ScreenStack;

// What every screen is given: the holders, the screen stack, the message bar and the auto-lock.
struct ScreenContext {
    Registry &registry;
    ScreenStack &navigator;
    MessageBar &messages;
    IdleWatcher &idle;
};
