// A second copy of the ragdoll driven only by the first one's body velocities, written each physics step
// before the drives run: the way a remote copy follows its owner's fall.
#include "engine/ragdoll/CollisionBroadcaster.h"
#include "tests/engine/ragdoll/RagdollFixture.h"

namespace tumblix::testing {
namespace {

class Mirror : public Component {
public:
    Ref<RagdollController> source, copy;
    float blend = 1;
    void FixedUpdate() override {
        std::vector<Rigidbody*> from = source->rigidbodies(), to = copy->rigidbodies();
        ASSERT_EQ(from.size(), to.size());
        for (std::size_t i = 0; i < from.size(); ++i) {
            to[i]->SetVelocity(Lerp(to[i]->velocity(), from[i]->velocity(), blend));
            to[i]->SetAngularVelocity(Lerp(to[i]->angularVelocity(), from[i]->angularVelocity(), blend));
        }
    }
};

TEST_F(RagdollTest, ACopyFedOnlyTheOwnersVelocitiesFallsTheSameWay) {
    GameObject& other = GameObject::Create("Remote");
    const Vector3 offset(4, 0, 0);
    other.transform().SetPosition(offset);
    Humanoid remote = BuildHumanoid(other, HumanoidOptions{kRagdollLayer});
    remote.ragdoll->transform().SetParent(nullptr);
    remote.puppet->canGetUp = false;
    remote.puppet->canMoveTarget = false;
    remote.puppet->knockOutDistance = Mathf::Infinity;
    puppet().canGetUp = false;
    Steps(Seconds(0.3f));

    auto& mirror = GameObject::Create("Sync").AddComponent<Mirror>();
    mirror.source = &ragdoll();
    mirror.copy = remote.ragdoll.get();
    // Only the owner is struck; the copy just loses balance when told.
    puppet().Unpin();
    remote.puppet->SetState(PuppetState::Unpinned);
    Rigidbody& chest = body(HumanBone::Spine);
    chest.GetComponent<CollisionBroadcaster>()->Hit(10, Vector3(0, 0, 300), chest.position());
    Steps(Seconds(2));

    ASSERT_EQ(remote.puppet->state(), PuppetState::Unpinned);
    std::vector<Rigidbody*> a = ragdoll().rigidbodies(), b = remote.ragdoll->rigidbodies();
    ASSERT_LT(a[0]->position().y, 0.4f) << "the owner fell";
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_LT(Distance(a[i]->position() + offset, b[i]->position()), 0.25f) << a[i]->gameObject().name();
}

} // namespace
} // namespace tumblix::testing
