#include "level_objects/spider_movement.hpp"

#include "engine/logger.hpp"
#include "engine/object.hpp"

namespace game {

void SpiderMovement::Describe(engine::ClassBuilder<SpiderMovement>& c) {
    c.Field("destination", &SpiderMovement::destination)
        .Field("RotPos", &SpiderMovement::RotPos)
        .Field("OriginalRot", &SpiderMovement::OriginalRot)
        .Field("Timetoreach", &SpiderMovement::Timetoreach)
        .Field("Loop", &SpiderMovement::Loop)
        .Field("NeedRot", &SpiderMovement::NeedRot);
}

void SpiderMovement::Start() {
    // The loop is endless, so this turn never comes: spiders keep facing the way they were laid out.
    Tweens()
        .LocalMove(Owner(), destination, Timetoreach)
        .SetLoops(-1, Loop)
        .OnComplete(engine::AnswerTo(*this, [](SpiderMovement& spider) {
            spider.Log().Info("Into the Loop");
            if (spider.NeedRot) {
                spider.Log().Info("Need Rotation");
                spider.Tweens().LocalRotate(spider.Owner(), spider.RotPos, 1);
            }
        }));
}

}  // namespace game
