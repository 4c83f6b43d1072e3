#pragma once

#include <memory>

// The token handed out for a registration made without an observer object: the registration
// is switched off when the token's last copy goes away, and the token's address is its key for
// an early removal. `Registration` has a `const void* tokenKey` and an `active` flag.
template <class Registration>
std::shared_ptr<void> makeObserverToken(const std::shared_ptr<Registration>& registration)
{
    struct Release {
        std::weak_ptr<Registration> registration;
        ~Release()
        {
            if (auto r = registration.lock())
                r->active = false;
        }
    };
    // Filled in place: a copy going away would switch the registration off at once.
    auto token = std::make_shared<Release>();
    token->registration = registration;
    registration->tokenKey = token.get();
    return token;
}
