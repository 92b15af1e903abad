#pragma once
// The single instance of an app-wide object (the request client, the account, the save file, the
// counters ...). main makes them in its boot order with create(), and each module's one accessor
// (fnetwork(), user_model(), melo() ...) returns the instance. A test of one module that never
// boots gets one made on first use. Instances are not destroyed at exit, so no exit-time destructor
// runs after the engine has stopped; destroy() is for the tests' reset.
//
// Two objects of one class (the counters "melo" and "growth") are told apart by the Tag, which may
// also say how the object is made: a static `make()` returning a new T.
#include <utility>

template <typename T, typename Tag = T>
class AppObject {
public:
    static T& create() {
        destroy();
        slot() = make();
        return *slot();
    }
    static T& get() {
        if (!slot()) slot() = make();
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
