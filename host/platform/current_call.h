// current_call.h - host side: which service a call from the module reaches when it names none.
//
// The helper functions and the EGL operations take no object: while the host calls into a
// module (an event, a timer, AEEMod_Load), each such service is made the current one of its
// kind on this thread, and the calls find it here. Scopes nest and restore what was current.
#pragma once

namespace host {

template <typename Service>
class CurrentCall {
  public:
    static Service* get() { return current_; }

    class Scope {
      public:
        explicit Scope(Service* service) : previous_(current_) { current_ = service; }
        ~Scope() { current_ = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        Service* previous_;
    };

  private:
    static inline thread_local Service* current_ = nullptr;
};

}  // namespace host
