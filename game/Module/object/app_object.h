#pragma once
// The single instance of an app-wide object (the request client, the account, the save file, the
// counters ...). main makes them in its boot list with create(), and each module's one accessor
// (fnetwork(), user_model(), melo() ...) returns the instance. Instances are not destroyed at exit,
// so no exit-time destructor runs after the engine has stopped.
//
// create() registers the object's teardown with the boot list (app_objects::onTeardown); the tests'
// reset runs the teardowns in reverse. In the app (app_objects::requireBoot), reading an object
// that the boot list has not made yet is a programming error; a test of one module that never
// boots gets one made on first use, torn down with the rest.
//
// Two objects of one class (the counters "melo" and "growth") are told apart by the Tag, which may
// also say how the object is made: a static `make()` returning a new T.
#include <functional>
#include <typeinfo>
#include <utility>

namespace app_objects {
// Adds a teardown to the boot list's; tearDown runs them in reverse and forgets them.
void onTeardown(std::function<void()> teardown);
void tearDown();
// From here on, an object read before its create() stops the app with an error.
void requireBoot();
// Called by an accessor whose object was never made: an error once requireBoot has been called.
void madeOnFirstUse(const char* typeName);
} // namespace app_objects

template <typename T, typename Tag = T>
class AppObject {
public:
    static T& create() {
        destroy();
        slot() = make();
        app_objects::onTeardown(&AppObject::destroy);
        return *slot();
    }
    static T& get() {
        if (!slot()) {
            app_objects::madeOnFirstUse(typeid(Tag).name());
            slot() = make();
            app_objects::onTeardown(&AppObject::destroy);
        }
        return *slot();
    }
    static bool exists() { return slot() != nullptr; }
    static void destroy() {
        T* old = slot();
        slot() = nullptr;
        delete old;
    }

private:
    static T* make() {
        if constexpr (requires { Tag::make(); })
            return Tag::make();
        else
            return new T();
    }
    static T*& slot() {
        static T* instance = nullptr;
        return instance;
    }
};
