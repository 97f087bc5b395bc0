// The engine's frame step and scene management.
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/actions/ActionManager.h"
#include "engine/core/Scheduler.h"
#include "engine/render/Renderer.h"

namespace gf {

namespace {
Engine* g_engine = nullptr;
}

Engine::Engine() {
    assert(!g_engine && "one engine at a time");
    g_engine = this;
}

Engine::~Engine() {
    teardown();
    AutoreleasePool::drain();
    if (g_engine == this) g_engine = nullptr;
}

Engine* Engine::get() { return g_engine; }

bool Engine::launch(ApplicationDelegate* delegate) {
    delegate_ = delegate;
    const bool launched = delegate_ ? delegate_->applicationDidFinishLaunching() : false;
    canvasSeen_ = view_.getCanvasGeneration();  // the first screens are laid out for this canvas
    return launched;
}

void Engine::enterBackground() {
    if (delegate_) delegate_->applicationDidEnterBackground();
}

void Engine::enterForeground() {
    if (delegate_) delegate_->applicationWillEnterForeground();
}

void Engine::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    running_ = Ref<Scene>(scene);
    running_->onEnter();
    Node::markSceneChanged();
}

void Engine::replaceScene(Scene* scene, float fadeSeconds) {
    if (!scene) return;
    pending_ = Ref<Scene>(scene);
    pendingFade_ = fadeSeconds;
    hasPending_ = true;
}

void Engine::applyPendingScene() {
    if (!hasPending_) return;
    hasPending_ = false;
    Ref<Scene> next = std::move(pending_);
    pending_.reset();
    if (transition_.active) finishTransition();
    input_.cancelAll();
    Ref<Scene> old = running_;
    running_ = next;
    if (old && pendingFade_ > 0) {
        // The new scene runs from the start of the fade; the old one goes when it ends.
        transition_.active = true;
        transition_.from = old;
        transition_.duration = pendingFade_;
        transition_.elapsed = 0;
        running_->onEnter();
    } else {
        if (old) {
            old->onExit();
            old->cleanup();
        }
        old.reset();
        running_->onEnter();
    }
    Node::markSceneChanged();
}

void Engine::finishTransition() {
    if (!transition_.active) return;
    transition_.active = false;
    Ref<Scene> from = std::move(transition_.from);
    transition_.from.reset();
    if (from) {
        from->onExit();
        from->cleanup();
    }
    from.reset();  // the old scene and its layers are destroyed here
    Node::markSceneChanged();
}

void Engine::queueInput(const InputEvent& ev) {
    queue_.push_back(ev);
    if (inputObserver_) inputObserver_(ev);
}
void Engine::queueTouchBegan(int id, Vec2 p) { queueInput({InputEvent::Began, id, p}); }
void Engine::queueTouchMoved(int id, Vec2 p) { queueInput({InputEvent::Moved, id, p}); }
void Engine::queueTouchEnded(int id, Vec2 p) { queueInput({InputEvent::Ended, id, p}); }
void Engine::queueTouchCancelled(int id, Vec2 p) { queueInput({InputEvent::Cancelled, id, p}); }
void Engine::queueKeyPressed(int keyCode) { queueInput({InputEvent::KeyDown, keyCode, {}}); }
void Engine::queueKeyReleased(int keyCode) { queueInput({InputEvent::KeyUp, keyCode, {}}); }

void Engine::deliverInput() {
    while (!queue_.empty()) {
        InputEvent ev = queue_.front();
        queue_.pop_front();
        Node::markSceneChanged();
        // Touches are off while scenes fade into each other.
        bool touchesOff = transition_.active || !running_;
        switch (ev.kind) {
            case InputEvent::Began:
                keyboardActive_ = false;
                if (!touchesOff) input_.touchBegan(running_.get(), ev.id, ev.point);
                break;
            case InputEvent::Moved: input_.touchMoved(ev.id, ev.point); break;
            case InputEvent::Ended: input_.touchEnded(ev.id, ev.point); break;
            case InputEvent::Cancelled: input_.touchCancelled(ev.id, ev.point); break;
            case InputEvent::KeyDown:
                // Held keys are known even while the keys themselves are off.
                heldKeys_.insert(ev.id);
                keyboardActive_ = true;
                if (!touchesOff) input_.keyPressed(running_.get(), ev.id);
                break;
            case InputEvent::KeyUp:
                heldKeys_.erase(ev.id);
                if (!touchesOff) input_.keyReleased(running_.get(), ev.id);
                break;
        }
    }
}

void Engine::followCanvas() {
    if (view_.getCanvasGeneration() == canvasSeen_) return;
    canvasSeen_ = view_.getCanvasGeneration();
    if (canvasListener_) canvasListener_();
    Node::markSceneChanged();
}

void Engine::step(float dt) {
    if (ended_) return;
    if (endRequested_) {
        teardown();
        ended_ = true;
        AutoreleasePool::drain();
        return;
    }
    if (!animating_) {
        queue_.clear();
        AutoreleasePool::drain();
        return;
    }
    ++frames_;
    time_ += dt;
    followCanvas();
    deliverInput();
    ActionManager::instance().update(dt);
    Scheduler::instance().tick(dt);
    applyPendingScene();
    if (transition_.active) {
        transition_.elapsed += dt;
        Node::markSceneChanged();
        if (transition_.elapsed + 1e-9 >= transition_.duration) finishTransition();
    }
    if (renderer_ && Node::sceneChanged()) drawFrame();
    AutoreleasePool::drain();
    if (afterFrame_) afterFrame_();
}

double Engine::quietFor() const {
    if (ended_ || endRequested_ || !animating_ || !queue_.empty() || hasPending_ || transition_.active ||
        Node::sceneChanged())
        return 0;
    const double actions = ActionManager::instance().quietFor();
    if (actions <= 0) return 0;
    return std::min(actions, Scheduler::instance().quietFor());
}

void Engine::drawFrame() {
    if (!renderer_) return;
    Node::clearSceneChanged();
    renderer_->beginFrame();
    Affine identity;
    if (transition_.active) {
        double half = transition_.duration * 0.5;
        double e = transition_.elapsed;
        Scene* shown = e < half ? transition_.from.get() : running_.get();
        if (shown) shown->visit(*renderer_, identity, 255);
        double k = e < half ? e / half : 1.0 - (e - half) / half;
        auto a = static_cast<std::uint8_t>(std::clamp(k, 0.0, 1.0) * 255.0);
        renderer_->drawOverlay({0, 0, 0, a});
    } else if (running_) {
        running_->visit(*renderer_, identity, 255);
    }
    if (notification_) notification_->visit(*renderer_, identity, 255);
    renderer_->endFrame();
}

void Engine::setNotificationNode(Node* node) {
    if (notification_) {
        notification_->onExit();
        notification_->cleanup();
    }
    notification_ = Ref<Node>(node);
    if (notification_) notification_->onEnter();
    Node::markSceneChanged();
}

void Engine::teardown() {
    setNotificationNode(nullptr);
    hasPending_ = false;
    pending_.reset();
    input_.cancelAll();
    queue_.clear();
    if (transition_.active) finishTransition();
    if (running_) {
        Ref<Scene> s = std::move(running_);
        running_.reset();
        s->onExit();
        s->cleanup();
    }
}

}  // namespace gf
