#pragma once

#include <string>

#include "audio/audio_clips_source.hpp"
#include "engine/answer.hpp"
#include "engine/behaviour.hpp"
#include "engine/object.hpp"
#include "engine/tween.hpp"
#include "level_ui/screen_support.hpp"

namespace game::screen {

// Slides a front-end scene's transition panel: the right half (child 1) to local x `x` and the left half
// (child 0) to -x, both over `seconds`, with the slide sound between the two starts; `done` runs on `owner`
// when the left half arrives. A slide under way gives way to this one. False, logged, when the panel does
// not have its two halves (the caller then goes on at once).
template <class T>
bool SlideTransPanel(T& owner, engine::Object* panel, float x, float seconds, void (T::*done)()) {
    engine::Object* left = panel ? panel->Child(0) : nullptr;
    engine::Object* right = panel ? panel->Child(1) : nullptr;
    if (!left || !right) {
        owner.Log().Error(std::string(owner.Class().Name) + ": TransPanel needs a left and a right half");
        return false;
    }
    owner.Tweens().Kill(*left);
    owner.Tweens().Kill(*right);
    panel->SetActive(true);
    owner.Tweens().LocalMoveX(*right, x, seconds);
    PlayClip(owner, &AudioClipsSource::UITrans);
    owner.Tweens().LocalMoveX(*left, -x, seconds).OnComplete(engine::AnswerTo(owner, done));
    return true;
}

}  // namespace game::screen
