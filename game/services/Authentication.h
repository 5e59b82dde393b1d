// Signs the player in anonymously as the boot scene starts and hands a success to the boot chain; a failure
// shows the connection-error panel, whose retry button signs in again (or, after a failure later in the
// chain, resumes the chain where it stopped).
#pragma once

#include "engine/core/CallbackList.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"

#include <exception>

namespace Assets::Scripts::Cloud {

class Authentication : public tumblix::Component {
public:
    // Designer data: the connection-error panel, hidden at start; its button calls RetryConection.
    tumblix::Ref<tumblix::GameObject> _connectionError;
    // Optional: the panel's message, which counts the tries after the first, and a line shown while a retry
    // is on its way, so that a retry is seen to happen even when it fails at once.
    tumblix::Ref<tumblix::Text> _connectionMessage;
    tumblix::Ref<tumblix::GameObject> _connecting;

    void Awake() override;
    void OnDestroy() override;

    void RetryConection();
    void OnSignedIn();
    void OnSignInFailed(std::exception_ptr failure);

    // Shows the panel (the boot chain's failures use it too).
    void ShowConnectionError();

private:
    tumblix::Routine Start_();
    tumblix::Routine SignIn();
    tumblix::Routine Retry();

    tumblix::CallbackToken signedIn_, signInFailed_;
    bool servicesReady_ = false;
    int failures_ = 0;
};

} // namespace Assets::Scripts::Cloud
