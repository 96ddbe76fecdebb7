/*
 * Loads the build settings and lets single fields be overridden from text. Apply finds the field
 * through the record description, then loads the value into a trial copy, first as JSON and then
 * as plain text. ValueContext collects any loading error, and the live settings are replaced only
 * when there is none.
 */
#include "state/game_settings.hpp"

namespace game {

namespace {

// Reads one value outside any file: no references, no assets, errors kept as text.
class ValueContext final : public engine::LoadContext {
public:
    explicit ValueContext(engine::AssetStore& store) : store_(store) {}
    engine::Object* ResolveObject(const engine::Json&) override {
        Error("a setting cannot refer to an object");
        return nullptr;
    }
    engine::AssetStore& Assets() override { return store_; }
    void Error(std::string_view message) override {
        // Only the first message is kept. Apply also uses an empty text here as its sign of
        // success.
        if (errors_.empty()) errors_ = std::string(message);
    }
    // No field path is tracked, since Apply puts the setting's name in front of the message
    // itself.
    void PushField(std::string_view) override {}
    void PopField() override {}
    const std::string& Errors() const { return errors_; }

private:
    engine::AssetStore& store_;
    std::string errors_;
};

}  // namespace

void GameSettings::Describe(engine::FieldsBuilder<GameSettings>& f) {
    f.Field("TitleId", &GameSettings::TitleId)
        .Field("CustomId", &GameSettings::CustomId)
        .Field("BackendUrl", &GameSettings::BackendUrl)
        .Field("JsonURL", &GameSettings::JsonURL)
        .Field("PC", &GameSettings::PC)
        .Field("Andriod", &GameSettings::Andriod)
        .Field("iOS", &GameSettings::iOS)
        .Field("AppOpenAdUnitId", &GameSettings::AppOpenAdUnitId);
}

std::shared_ptr<GameSettings> GameSettings::LoadAsset(engine::AssetStore& store, const std::string& name,
                                                      std::string& error) {
    std::shared_ptr<GameSettings> settings = engine::LoadRecordAsset<GameSettings>(store, name, error);
    if (settings) settings->Name = name;
    return settings;
}

bool GameSettings::Apply(const std::string& field, const std::string& value, std::string& error) {
    const engine::FieldInfo* info = engine::RecordOf<GameSettings>().FindField(field);
    if (!info) {
        error = "no setting \"" + field + "\"";
        return false;
    }
    engine::AssetStore none{std::filesystem::path()};
    // The false turns exceptions off: text that is not JSON comes back as a discarded value, and
    // Apply moves on to the plain-text attempt.
    const engine::Json parsed = engine::Json::parse(value, nullptr, false);
    if (!parsed.is_discarded()) {
        // Loading into a copy means a failed attempt leaves no half-changed field behind.
        GameSettings trial = *this;
        ValueContext context(none);
        info->Load(&trial, parsed, context);
        if (context.Errors().empty()) {
            *this = std::move(trial);
            return true;
        }
    }
    // Plain text for a text field: TitleId=1234 is the text "1234".
    GameSettings trial = *this;
    ValueContext context(none);
    // Reached when the text is not JSON or is JSON of the wrong kind. PC=true succeeds in the
    // first attempt; PC=yes does not parse, is tried here as text, and fails because the field is
    // a bool. The reported error comes from this second attempt.
    info->Load(&trial, engine::Json(value), context);
    if (!context.Errors().empty()) {
        error = "setting \"" + field + "\": " + context.Errors();
        return false;
    }
    *this = std::move(trial);
    return true;
}

}  // namespace game
