/*
 * Builds a wheel from its pieces and turns it to a result that is chosen before the disc moves.
 * Start works out the angles, draws the pieces and prepares the weights, and Spin refuses to run
 * until that is done. Spin picks a piece, converts it to a stopping angle and hands the turn to a
 * tween, which calls Tick on its updates and Finish at the end. Drawing and stopping both rest on
 * pieceAngle, so they must use the same value.
 */
#include "game/progression/SpinWheel.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

using namespace tumblix;

namespace {

const Vector3 kClockwise{0, 0, -1}; // as the wheel faces the player

} // namespace

WheelPiece WheelPiece::FromJson(const ResourceReader& in) {
    WheelPiece p;
    p.Icon = in.StringOr("icon", "");
    p.Label = in.StringOr("label", "");
    p.Amount = in.IntOr("amount", 0);
    // 0 is a piece that is never won; below 0 or past 100 is refused.
    p.Chance = in.FloatOr("chance", 100, 0, 100);
    if (in.Has("onReward")) p.RewardAction = DesignerEvent::FromJson(in.Field("onReward"));
    for (const DesignerCall& c : p.RewardAction.calls()) {
        // The flying rewards pay by the coin, so 300 gold passes, while 250 or 0 is refused. Other
        // calls give 0 here and are not checked.
        const int coin = c.call == "SpinHandler.CoinReward"  ? 100
                         : c.call == "SpinHandler.GemReward" ? 50
                                                             : 0;
        if (coin && (c.intArg <= 0 || c.intArg % coin != 0))
            in.Field("onReward")
                .Fail(c.call + " pays whole coins: a positive multiple of " + std::to_string(coin));
    }
    return p;
}

WheelPieces WheelPieces::FromJson(const ResourceReader& in) {
    WheelPieces w;
    const auto pieces = in.Array("pieces");
    if (pieces.size() < 2 || pieces.size() > 12)
        in.Field("pieces").Fail("a wheel has 2 to 12 pieces, not " + std::to_string(pieces.size()));
    for (const ResourceReader& p : pieces)
        w.pieces.push_back(WheelPiece::FromJson(p));
    return w;
}

void SpinWheel::Start() {
    const int n = static_cast<int>(wheelPieces.size());
    if (n == 0) {
        Debug::LogError("SpinWheel: no pieces; the wheel does not spin");
        return;
    }
    // Eight pieces give 45 degrees each, a half of 22.5 and a padded half of 16.875, which keeps a
    // stop at least 5.625 degrees away from the separators.
    pieceAngle = static_cast<float>(360 / n);
    halfPieceAngle = pieceAngle * 0.5f;
    halfPieceAngleWithPaddings = halfPieceAngle + halfPieceAngle * -0.25f;
    Generate();
    CalculateWeightsAndIndices();
    if (nonZeroChancesIndices.empty()) Debug::LogError("You can't set all pieces chance to zero");
    SetupAudio();
    built_ = true;
}

Vector3 SpinWheel::Centre() const {
    const GameObject* parent = wheelPiecesParent.get();
    return parent ? parent->transform().position() : gameObject().transform().position();
}

GameObject* SpinWheel::InstantiatePiece() {
    GameObject* parent = wheelPiecesParent.get();
    if (!parent) return nullptr;
    return Templates::Instantiate(wheelPiecePrefab, parent->transform().position(), Quaternion(1, 0, 0, 0),
                                  &parent->transform());
}

void SpinWheel::Generate() {
    for (int i = 0; i < static_cast<int>(wheelPieces.size()); ++i)
        DrawPiece(i);
}

void SpinWheel::DrawPiece(int index) {
    const WheelPiece& piece = wheelPieces.at(static_cast<std::size_t>(index));
    GameObject* copy = InstantiatePiece();
    Transform* content = copy ? copy->transform().GetChild(0) : nullptr;
    if (content) {
        // Fewer pieces, larger content.
        const int n = static_cast<int>(wheelPieces.size());
        // Runs from 0 at piecesMin to 1 at piecesMax; equal limits would divide by zero. Eight
        // pieces between 2 and 12 give 0.6, so the content is 81 + 63 x 0.4 = 106.2 wide.
        const float t = piecesMax == piecesMin ? 0
                                               : Mathf::Clamp01(static_cast<float>(n - piecesMin) /
                                                                static_cast<float>(piecesMax - piecesMin));
        if (auto* rect = content->gameObject().GetComponent<RectTransform>())
            rect->SetSizeDelta({pieceMinSize.x + (pieceMaxSize.x - pieceMinSize.x) * (1 - t),
                                pieceMinSize.y + (pieceMaxSize.y - pieceMinSize.y) * (1 - t)});
        auto child = [content](int k) {
            return k < content->childCount() ? &content->GetChild(k)->gameObject() : nullptr;
        };
        if (GameObject* icon = child(0))
            if (auto* image = icon->GetComponent<Image>()) image->SetSprite(piece.Icon);
        if (GameObject* label = child(1))
            if (auto* text = label->GetComponent<Text>()) text->SetText(piece.Label);
        if (GameObject* amount = child(2))
            if (auto* text = amount->GetComponent<Text>())
                text->SetText(piece.Amount > 0 ? std::to_string(piece.Amount) : std::string());
    }
    // The line sits on the border with the next piece: for piece 2 of eight, at 112.5 degrees,
    // against 90 for its content.
    if (GameObject* lines = linesParent.get())
        if (GameObject* line = Templates::Instantiate(linePrefab, lines->transform().position(),
                                                      Quaternion(1, 0, 0, 0), &lines->transform()))
            line->transform().RotateAround(Centre(), kClockwise,
                                           pieceAngle * static_cast<float>(index) + halfPieceAngle);
    if (content) content->RotateAround(Centre(), kClockwise, pieceAngle * static_cast<float>(index));
}

void SpinWheel::CalculateWeightsAndIndices() {
    accumulatedWeight = 0;
    nonZeroChancesIndices.clear();
    for (int i = 0; i < static_cast<int>(wheelPieces.size()); ++i) {
        WheelPiece& piece = wheelPieces[static_cast<std::size_t>(i)];
        // Chances need not add up to 100: 10, 30 and 60 give the same odds as 1, 3 and 6. The
        // running sums of the first set are 10, 40 and 100.
        accumulatedWeight += piece.Chance;
        piece._weight = accumulatedWeight;
        piece.Index = i;
        if (piece.Chance > 0) nonZeroChancesIndices.push_back(i);
    }
}

void SpinWheel::SetupAudio() {
    AudioSource* source = audioSource.get();
    if (!source) return;
    source->SetClip(tickAudioClip);
    source->SetVolume(volume);
    source->SetPitch(pitch);
}

int SpinWheel::GetRandomPieceIndex() {
    // With sums of 10, 40 and 100, r = 25 passes over the first piece and stops at the second.
    const double r = rand.NextDouble() * accumulatedWeight;
    for (std::size_t i = 0; i < wheelPieces.size(); ++i)
        if (wheelPieces[i]._weight >= r) return static_cast<int>(i);
    return 0;
}

int SpinWheel::PickPiece() {
    int i = GetRandomPieceIndex();
    // A draw of exactly 0 matches a leading piece of chance 0, whose sum is 0 too. The replacement
    // is an even pick, not a weighted one.
    if (wheelPieces[static_cast<std::size_t>(i)].Chance == 0 && !nonZeroChancesIndices.empty())
        i = nonZeroChancesIndices[static_cast<std::size_t>(
            Random::Range(0, static_cast<int>(nonZeroChancesIndices.size())))];
    return i;
}

float SpinWheel::DiscAngle() const {
    const GameObject* disc = wheelCircle.get();
    return disc ? EulerAngles(disc->transform().rotation()).z : 0;
}

void SpinWheel::Spin() {
    if (_isSpinning) return;
    GameObject* disc = wheelCircle.get();
    if (!built_ || !disc) {
        Debug::LogError("SpinWheel: the wheel is not built; no spin");
        return;
    }
    // Set before the start handler runs, so a call to Spin from inside it returns at once.
    _isSpinning = true;
    if (onSpinStartEvent) onSpinStartEvent();
    const int i = PickPiece();
    // Piece 2 of eight gives a = -90 and o around it, from -106.875 to -73.125. With o = -90 and 8
    // seconds, z = -(5760 - 90) = -5670, the same direction as 90, which undoes the 90 degrees
    // clockwise at which the piece was drawn.
    const float a = -(pieceAngle * static_cast<float>(i));
    const float o = Random::Range(std::fmod(a - halfPieceAngleWithPaddings, 360.0f),
                                  std::fmod(a + halfPieceAngleWithPaddings, 360.0f));
    // 720 degrees are two whole turns, so the duration changes how often the disc goes round but
    // not where it stops.
    const float z = -(o + 720.0f * static_cast<float>(spinDuration));
    prevAngle_ = currentAngle_ = DiscAngle();
    onLine_ = false;
    Tween::Rotate(disc->transform(), {0, 0, z}, static_cast<float>(spinDuration))
        .SetEase(_ease)
        .SetLink(gameObject())
        .OnUpdate([this] { Tick(); })
        .OnComplete([this, i] { Finish(i); });
}

void SpinWheel::Tick() {
    // Counts in half pieces: the first half only sets the flag, the second plays the sound and
    // clears it, which makes one tick per piece.
    if (std::abs(prevAngle_ - currentAngle_) >= halfPieceAngle) {
        if (onLine_) {
            if (AudioSource* source = audioSource.get(); source && source->clip())
                source->PlayOneShot(source->clip());
            onLine_ = false;
        } else {
            onLine_ = true;
        }
        prevAngle_ = currentAngle_;
    }
    currentAngle_ = DiscAngle();
}

void SpinWheel::Finish(int index) {
    _isSpinning = false;
    // The handlers last one spin; a handler may start the next.
    auto end = std::move(onSpinEndEvent);
    onSpinStartEvent = nullptr;
    onSpinEndEvent = nullptr;
    if (end) end(wheelPieces[static_cast<std::size_t>(index)]);
}
