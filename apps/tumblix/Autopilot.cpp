#include "Autopilot.h"

#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiDriver.h"
#include "net/service/NetworkService.h"
#include "net/service/NetworkView.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace tumblix::client {
namespace {

constexpr const char* kMenuScene = "MainMenu";
constexpr const char* kMatchScene = "PlayScene";
constexpr const char* kAvatarTemplate =
    "Character";                      // the avatar's object is named after it ("Character (local)")
constexpr double kClickEvery = 1.0;   // seconds between presses of one button
constexpr double kSearchEvery = 15.0; // seconds before looking for a room again (joins are slow on bad links)
constexpr float kTeleportJump = 4.0f; // metres in one frame: a respawn or the next show's start slot
constexpr double kStuckAfter = 2.5;   // seconds without getting closer before jumping
constexpr double kSkipAfter = 8.0;    // seconds without reaching a point before going on to the next

struct RoutePoint {
    Vector3 pos{0};
    bool jump = false;
    float radius = 1.5f;
};

std::optional<std::vector<RoutePoint>> LoadRoute(const std::string& map) {
    const auto path = Resources::Root() / "maps" / (map + ".route.json");
    std::ifstream in(path);
    if (!in) return std::nullopt;
    try {
        const auto doc = nlohmann::json::parse(in);
        std::vector<RoutePoint> points;
        for (const auto& p : doc.at("points")) {
            RoutePoint r;
            const auto& pos = p.at("pos");
            r.pos = {pos.at(0).get<float>(), pos.at(1).get<float>(), pos.at(2).get<float>()};
            r.jump = p.value("jump", false);
            r.radius = p.value("radius", 1.5f);
            points.push_back(r);
        }
        return points;
    } catch (const std::exception& e) {
        Debug::LogError("autopilot: bad route " + path.string() + ": " + e.what());
        return std::nullopt;
    }
}

std::string PathOf(GameObject& go) {
    std::string path = go.name();
    for (Transform* t = go.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

constexpr double kRescanEvery = 0.2; // seconds between scene walks for something not (yet) there

// The loaded scenes, so that a load or unload is noticed even while every kept handle still reads as alive.
std::vector<std::pair<Scene*, std::string>> LoadedSceneList() {
    std::vector<std::pair<Scene*, std::string>> list;
    for (Scene* s : SceneManager::LoadedScenes())
        list.emplace_back(s, s->name());
    return list;
}

bool Wired(const Button& b, const std::string& method) {
    for (const auto& call : b.onClick.persistentCalls())
        if (call.methodName == method) return true;
    return false;
}

float Flat(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

class Pilot {
public:
    explicit Pilot(const AutopilotSettings& s) : settings_(s) {}

    void Frame() {
        const double now = Time::realtimeSinceStartup();
        if (status_ >= 0) return;
        if (settings_.limitSeconds > 0 && now > settings_.limitSeconds) {
            EventLog::Write("autopilot-gave-up", {{"after", settings_.limitSeconds}, {"scene", SceneName()}});
            Debug::LogError("autopilot: gave up after " + std::to_string(settings_.limitSeconds) + " s");
            Finish(1);
            return;
        }
        if (jumpHeld_) {
            InputSource::ReleaseKey(KeyCode::Space);
            jumpHeld_ = false;
        }
        const std::string scene = SceneName();
        if (scene == kMenuScene) {
            if (sawMatch_) {
                EventLog::Write("autopilot-done");
                Finish(0);
                return;
            }
            Lobby(now);
        } else if (scene == kMatchScene) {
            if (!sawMatch_) EventLog::Write("autopilot-match");
            sawMatch_ = true;
            Match(now);
        }
    }

    int status() const { return status_; }

private:
    // A walk of every scene is the dearest thing the pilot does, so what it finds it keeps as a handle: it
    // walks again at once when a kept handle reads as none or the loaded scenes changed, and otherwise, while
    // nothing it keeps will do, every kRescanEvery. Only shown objects are walked (the hidden menus are most
    // of the scene, and nothing hidden would do).
    template <class T> struct Kept {
        Ref<T> ref;
        bool held = false; // something was found, so a handle reading as none means it went away
        std::vector<std::pair<Scene*, std::string>> scenes;
        double at = -1;

        // The kept one if it still will do; none while a new walk is not due.
        template <class Fits> std::optional<T*> Reuse(Fits fits, double now,
                                                       const std::vector<std::pair<Scene*, std::string>>& seen) {
            T* kept = ref.get();
            if (seen != scenes) return std::nullopt;
            if (kept && fits(*kept)) return kept;
            if (held && !kept) return std::nullopt;
            if (at >= 0 && now - at < kRescanEvery) return nullptr;
            return std::nullopt;
        }
        template <class Fits> T* Walk(Fits fits, double now, std::vector<std::pair<Scene*, std::string>> seen) {
            scenes = std::move(seen);
            at = now;
            ref.reset();
            held = false;
            for (T* t : FindObjectsOfType<T>())
                if (fits(*t)) {
                    ref = t;
                    held = true;
                    return t;
                }
            return nullptr;
        }
        template <class Fits> T* Find(Fits fits) {
            const auto seen = LoadedSceneList();
            const double now = Time::realtimeSinceStartup();
            if (auto reused = Reuse(fits, now, seen)) return *reused;
            return Walk(fits, now, seen);
        }
    };

    // The first button on screen whose click is wired to this method.
    Button* WiredButton(const std::string& method) {
        return wired_[method].Find(
            [&](const Button& b) { return b.gameObject().activeInHierarchy() && Wired(b, method); });
    }

    static std::string SceneName() {
        Scene* s = SceneManager::GetActiveScene();
        return s ? s->name() : "";
    }

    void Finish(int status) {
        status_ = status;
        StopSteering();
        Engine::Quit();
    }

    bool Press(const std::string& method, double now, double every = kClickEvery) {
        Button* b = WiredButton(method);
        if (!b || (lastClick_.count(method) && now - lastClick_[method] < every)) return false;
        lastClick_[method] = now;
        return UiDriver::Click(PathOf(b->gameObject())) == UiResult::Delivered;
    }

    void Lobby(double now) {
        Press("RateUsNo", now); // the rate-us dialog covers the menu when a won match armed it
        if (!NetworkService::InRoom()) {
            // The lobby is one panel of the menu: its opener first.
            if (!WiredButton("OnBtnJoinFreeForAll")) {
                Press("OpenLobby", now);
                return;
            }
            // While a search is on, the loading overlay covers the button.
            if (settings_.searchWhen.empty() || std::filesystem::exists(settings_.searchWhen))
                Press("OnBtnJoinFreeForAll", now, kSearchEvery);
            return;
        }
        const RoomInfo* room = NetworkService::CurrentRoom();
        if (settings_.startPlayers > 0 && NetworkService::IsMasterClient() && room->open &&
            room->playerCount >= settings_.startPlayers)
            Press("OnBtnStartGame", now);
    }

    // ---- the match

    void Match(double now) {
        Press("OnBtnQuitGame", now); // the win screen: nothing else takes a winner back to the menu
        Transform* me = MyAvatar();
        const bool done = IsShowFlagSet();
        if (now - lastReport_ > 2.0) {
            lastReport_ = now;
            nlohmann::ordered_json f{{"avatar", me != nullptr}, {"finished", done}, {"target", target_}};
            if (me) f["pos"] = {me->position().x, me->position().y, me->position().z};
            EventLog::Write("autopilot-steer", f);
        }
        if (!me || done) {
            StopSteering();
            return;
        }
        if (!keyboardMode_) {
            // The rig begins in touch mode; Tab switches it to keyboard and mouse once.
            InputSource::PressKey(KeyCode::Tab);
            tabHeld_ = true;
            keyboardMode_ = true;
            return;
        }
        if (tabHeld_) {
            InputSource::ReleaseKey(KeyCode::Tab);
            tabHeld_ = false;
        }
        const std::string map = ShowMap();
        if (map != routeMap_) {
            routeMap_ = map;
            route_ = LoadRoute(map).value_or(std::vector<RoutePoint>{});
            if (route_.empty()) Debug::LogError("autopilot: no route for map '" + map + "'");
            target_ = -1;
        }
        if (route_.empty()) return;
        const Vector3 pos = me->position();
        if (target_ < 0 || Flat(pos, lastPos_) > kTeleportJump) Retarget(pos, now);
        lastPos_ = pos;
        Steer(pos, now);
    }

    static bool IsMyAvatar(const NetworkView& v) {
        return v.IsMine() && v.gameObject().name().starts_with(kAvatarTemplate) &&
               v.gameObject().activeInHierarchy();
    }

    Transform* MyAvatar() {
        NetworkView* v = avatar_.Find(IsMyAvatar);
        return v ? &v->gameObject().transform() : nullptr;
    }

    static bool IsShowFlagSet() {
        const NetPlayer me = NetworkService::LocalPlayer();
        auto it = me.props.find("SP");
        return it != me.props.end() && std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
    }

    // The show map: the loaded scene beside the match scene that has a route.
    static std::string ShowMap() {
        for (Scene* s : SceneManager::LoadedScenes())
            if (s->name() != kMatchScene && s->name() != kMenuScene &&
                s != &SceneManager::DontDestroyOnLoadScene())
                return s->name();
        return "";
    }

    // From a new place (the start slot, a checkpoint): the nearest point of the route, or the one after it
    // when that is already close.
    void Retarget(const Vector3& pos, double now) {
        int best = 0;
        for (int i = 1; i < static_cast<int>(route_.size()); ++i)
            if (Flat(pos, route_[i].pos) < Flat(pos, route_[best].pos)) best = i;
        if (Flat(pos, route_[best].pos) < route_[best].radius && best + 1 < static_cast<int>(route_.size()))
            ++best;
        SetTarget(best, pos, now);
    }

    void SetTarget(int i, const Vector3& pos, double now) {
        target_ = i;
        bestDistance_ = Flat(pos, route_[i].pos);
        progressAt_ = now;
        reachedAt_ = now;
    }

    void Steer(const Vector3& pos, double now) {
        const int last = static_cast<int>(route_.size()) - 1;
        RoutePoint& goal = route_[target_];
        const float distance = Flat(pos, goal.pos);
        if (distance < goal.radius) {
            if (goal.jump) Jump();
            if (target_ < last) SetTarget(target_ + 1, pos, now);
        }
        if (distance < bestDistance_ - 0.3f) {
            bestDistance_ = distance;
            progressAt_ = now;
        } else if (now - progressAt_ > kStuckAfter) {
            Jump();
            progressAt_ = now;
        }
        if (now - reachedAt_ > kSkipAfter && target_ < last) SetTarget(target_ + 1, pos, now);
        if (settings_.jumpEverySeconds > 0 && now - lastJump_ > settings_.jumpEverySeconds) Jump();
        lastJump_ = std::max(lastJump_, now - settings_.jumpEverySeconds * 2);

        // The movement axes are relative to the camera, as a keyboard player's are.
        Vector3 forward{0, 0, 1}, right{1, 0, 0};
        Camera* cam = Camera::main();
        if (!cam && !Camera::allCameras().empty()) cam = Camera::allCameras().front();
        if (cam) {
            const Quaternion q = cam->gameObject().transform().rotation();
            forward = q * Vector3(0, 0, 1);
            right = q * Vector3(1, 0, 0);
        }
        forward.y = right.y = 0;
        Vector3 dir = route_[target_].pos - pos;
        dir.y = 0;
        const float len = std::hypot(dir.x, dir.z);
        if (len < 1e-3f) return;
        dir /= len;
        float v = dir.x * forward.x + dir.z * forward.z;
        float h = dir.x * right.x + dir.z * right.z;
        const float scale = std::max(std::abs(v), std::abs(h));
        if (scale > 1e-3f) {
            v /= scale;
            h /= scale;
        }
        InputSource::SetAxis("Vertical", v);
        InputSource::SetAxis("Horizontal", h);
        steering_ = true;
    }

    void Jump() {
        InputSource::PressKey(KeyCode::Space);
        jumpHeld_ = true;
        lastJump_ = Time::realtimeSinceStartup();
    }

    void StopSteering() {
        if (!steering_) return;
        InputSource::SetAxis("Vertical", 0);
        InputSource::SetAxis("Horizontal", 0);
        steering_ = false;
    }

    AutopilotSettings settings_;
    int status_ = -1;
    bool sawMatch_ = false;
    bool keyboardMode_ = false, tabHeld_ = false, jumpHeld_ = false, steering_ = false;
    std::map<std::string, double> lastClick_;
    std::map<std::string, Kept<Button>> wired_;
    Kept<NetworkView> avatar_;
    std::string routeMap_;
    std::vector<RoutePoint> route_;
    int target_ = -1;
    Vector3 lastPos_{0};
    float bestDistance_ = 0;
    double progressAt_ = 0, reachedAt_ = 0, lastJump_ = 0, lastReport_ = 0;
};

std::unique_ptr<Pilot>& ThePilot() {
    static std::unique_ptr<Pilot> p;
    return p;
}

} // namespace

void Autopilot::Start(const AutopilotSettings& settings) {
    ThePilot() = std::make_unique<Pilot>(settings);
    Engine::AddSystem(Phase::FrameStart, 0, [] { ThePilot()->Frame(); });
}

int Autopilot::ExitStatus() {
    return ThePilot() ? ThePilot()->status() : -1;
}

} // namespace tumblix::client
