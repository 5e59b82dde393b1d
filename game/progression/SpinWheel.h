// The prize wheel: pieces drawn around a disc, a weighted pick, and a spin that turns the disc for a set
// number of seconds so that the picked piece stops under the pointer (where piece 0 is drawn), ticking once
// per piece passing it, then raising the piece's reward calls.
#pragma once

#include "engine/av/AudioClip.h"
#include "engine/av/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/DesignerEvent.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/math/Types.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct WheelPiece {
    std::string Icon;
    std::string Label;
    std::int32_t Amount = 0; // shown on the piece when above 0
    float Chance = 100;      // weight, 0 to 100
    tumblix::DesignerEvent RewardAction;
    std::int32_t Index = 0; // set at start
    double _weight = 0;     // running sum of the chances up to this piece, set at start

    static WheelPiece FromJson(const tumblix::ResourceReader& in);
};

// The wheel's pieces as designers set them, "Menu/SpinWheel": 2 to 12 pieces, each with a chance above 0
// and at most 100; flying coin rewards in whole coins (gold in hundreds, gems in fifties).
struct WheelPieces {
    std::vector<WheelPiece> pieces;
    static WheelPieces FromJson(const tumblix::ResourceReader& in);
};

class SpinWheel : public tumblix::Component {
public:
    std::string linePrefab; // template of a separator line
    tumblix::Ref<tumblix::GameObject> linesParent;
    tumblix::Ease _ease = tumblix::Ease::InOutQuart;
    tumblix::Ref<tumblix::GameObject> wheelTransform;
    tumblix::Ref<tumblix::GameObject> wheelCircle; // the disc that turns
    std::string wheelPiecePrefab;                  // template of a piece; its first child is the content
    tumblix::Ref<tumblix::GameObject> wheelPiecesParent; // its position is the wheel's centre
    tumblix::Ref<tumblix::AudioSource> audioSource;
    tumblix::AudioClipRef tickAudioClip;
    float volume = 0.5f;  // 0 to 1
    float pitch = 1;      // -3 to 3
    int spinDuration = 8; // seconds, 1 to 20
    float wheelSize = 1;
    std::vector<WheelPiece> wheelPieces; // clockwise from piece 0
    std::function<void()> onSpinStartEvent;
    std::function<void(const WheelPiece&)> onSpinEndEvent;
    bool _isSpinning = false;
    tumblix::Vector2 pieceMinSize{81, 146};  // a piece's content at piecesMax pieces
    tumblix::Vector2 pieceMaxSize{144, 213}; // at piecesMin pieces
    int piecesMin = 2;
    int piecesMax = 12;
    float pieceAngle = 0;
    float halfPieceAngle = 0;
    float halfPieceAngleWithPaddings = 0; // how far from a piece's middle a spin may stop
    double accumulatedWeight = 0;
    tumblix::SystemRandom rand;
    std::vector<int> nonZeroChancesIndices;

    void Start() override;

    void Spin();
    void OnSpinStart(std::function<void()> action) { onSpinStartEvent = std::move(action); }
    void OnSpinEnd(std::function<void(const WheelPiece&)> action) { onSpinEndEvent = std::move(action); }
    bool IsSpinning() const { return _isSpinning; }

    // The weighted pick over the chances.
    int GetRandomPieceIndex();
    // The piece a spin lands on: the weighted pick, a piece of no chance replaced by one with a chance.
    int PickPiece();

    void Generate();
    void DrawPiece(int index);
    tumblix::GameObject* InstantiatePiece();
    void CalculateWeightsAndIndices();
    void SetupAudio();

private:
    void Tick();
    void Finish(int index);
    tumblix::Vector3 Centre() const;
    float DiscAngle() const;

    // The tick counter of the spin under way.
    float prevAngle_ = 0, currentAngle_ = 0;
    bool onLine_ = false;
    bool built_ = false;
};
