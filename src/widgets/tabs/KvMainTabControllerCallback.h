#pragma once

/** Hears about a main tab controller; the one operation does nothing unless overridden. */
class KvMainTabControllerCallback
{
public:
    virtual ~KvMainTabControllerCallback() = default;
    virtual void mainTabControllerChanged() {}
};
