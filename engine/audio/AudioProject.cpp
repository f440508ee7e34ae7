/*
 * Turns the JSON description of a game's sounds into an AudioProject in which names have become
 * indexes, and refuses input that breaks its rules by throwing. FromJson fills one project in a
 * fixed order: buses, globals and mixer parameters, bus volumes, then events and sources. Each
 * stage looks names up in the lists filled before it, so the order cannot be changed freely. An
 * entry goes through ParseEvent, which has ParseSound and ParseLayer read its sound and then ties
 * every modulation to a parameter slot, layer or section. The Find functions serve both this
 * building and later lookups.
 */
#include "engine/audio/AudioProject.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/DataFile.h"
#include "engine/core/DataFolders.h"

namespace engine {

using nlohmann::json;

namespace {

// Marked noreturn so that the parsers below can end on a call to it without a return value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw std::runtime_error("audio project: " + where + ": " + what);
}

// A missing key gives the fallback, but a key that is present with another type, null included,
// fails instead of falling back. Str and Flag follow the same rule.
float Num(const json& o, const char* key, float fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_number()) Fail(key, "not a number");
    // Past float range the value would turn infinite, and a count made of it undefined.
    const double value = it->get<double>();
    // The range is tested on the double, before the narrowing: 1e39 is finite as a double but does
    // not fit a float.
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) Fail(key, "not a finite number");
    return static_cast<float>(value);
}

// A count: a number within int range, its fraction dropped as before.
int Whole(const json& o, const char* key, int fallback) {
    const float value = Num(o, key, static_cast<float>(fallback));
    // As a float, INT_MAX rounds up to 2147483648, one more than an int holds, so the upper test
    // has to be >=. INT_MIN is exact as a float and may pass. What passes can be cast: 2.9 gives
    // 2.
    if (value < static_cast<float>(INT_MIN) || value >= static_cast<float>(INT_MAX)) {
        Fail(key, "out of range");
    }
    return static_cast<int>(value);
}

std::string Str(const json& o, const char* key, const std::string& fallback = "") {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_string()) Fail(key, "not a text");
    return it->get<std::string>();
}

bool Flag(const json& o, const char* key, bool fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!it->is_boolean()) Fail(key, "not true or false");
    return it->get<bool>();
}

// Unlike the filter and the layer mode, an empty text is no valid wave; ParseLayer supplies "sine"
// when the key is missing.
Wave ParseWave(const std::string& s, const std::string& where) {
    if (s == "sine") return Wave::Sine;
    if (s == "square") return Wave::Square;
    if (s == "saw") return Wave::Saw;
    if (s == "triangle") return Wave::Triangle;
    if (s == "noise") return Wave::Noise;
    Fail(where, "unknown wave \"" + s + "\"");
}

FilterType ParseFilter(const std::string& s, const std::string& where) {
    if (s.empty() || s == "none") return FilterType::None;
    if (s == "lowpass") return FilterType::LowPass;
    if (s == "highpass") return FilterType::HighPass;
    if (s == "bandpass") return FilterType::BandPass;
    Fail(where, "unknown filter \"" + s + "\"");
}

LayerMode ParseMode(const std::string& s, const std::string& where) {
    if (s.empty() || s == "once") return LayerMode::Once;
    if (s == "hold") return LayerMode::Hold;
    if (s == "pattern") return LayerMode::Pattern;
    Fail(where, "unknown layer mode \"" + s + "\"");
}

Drive ParseDrive(const std::string& s, const std::string& where) {
    if (s == "gain") return Drive::Gain;
    if (s == "pitch") return Drive::Pitch;
    if (s == "cutoff") return Drive::Cutoff;
    if (s == "layer gain") return Drive::LayerGain;
    if (s == "section") return Drive::Section;
    if (s == "restart") return Drive::Restart;
    Fail(where, "unknown drive \"" + s + "\"");
}

// "A3", "C#4", "Bb2" -> MIDI; "." rests; "x" sounds at the layer's own pitch; digits are MIDI.
int ParseStep(const std::string& tok, const std::string& where) {
    // The results 0 and 1 are taken by the rest and by "x", so they cannot stand for MIDI notes in
    // a pattern. "-" rests just as "." does.
    if (tok == "." || tok == "-") return 0;
    if (tok == "x") return 1;
    if (std::isdigit(static_cast<unsigned char>(tok[0]))) return std::stoi(tok);
    // Semitones above C, since an octave starts at C: that is why A and B hold the largest values
    // although they come first.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(tok[0])));
    if (letter < 'A' || letter > 'G') Fail(where, "bad step \"" + tok + "\"");
    int note = base[letter - 'A'];
    std::size_t i = 1;
    // Only the second character is read as an accidental, so a leading "b" is still the note B:
    // "bb2" is B flat.
    if (i < tok.size() && tok[i] == '#')
        ++note, ++i;
    else if (i < tok.size() && tok[i] == 'b')
        --note, ++i;
    if (i >= tok.size()) Fail(where, "step \"" + tok + "\" has no octave");
    int octave = std::stoi(tok.substr(i));
    // "A3" gives (3 + 1) * 12 + 9 = 57 and "C#4" gives (4 + 1) * 12 + 1 = 61. A flat may cross the
    // octave: "Cb4" is 60 - 1 = 59, the same as "B3".
    return (octave + 1) * 12 + note;
}

// Steps are split at white space only, so a bar mark has to stand by itself: "|A3" is taken as one
// step and refused. A text of nothing but bar marks counts as empty.
std::vector<int> ParseSteps(const json& v, const std::string& where) {
    if (!v.is_string()) Fail(where, "steps must be a text of notes");
    std::vector<int> out;
    std::istringstream in(v.get<std::string>());
    std::string tok;
    while (in >> tok) {
        if (tok == "|") continue;  // bar marks, for the reader
        out.push_back(ParseStep(tok, where));
    }
    if (out.empty()) Fail(where, "empty steps");
    return out;
}

ParamDesc ParseParam(const json& p, const std::string& where) {
    ParamDesc d;
    d.name = Str(p, "name");
    if (d.name.empty()) Fail(where, "parameter without a name");
    d.min = Num(p, "min", 0);
    d.max = Num(p, "max", 1);
    // The default falls back to the minimum just read, not to 0, so min has to be read first.
    d.defaultValue = Num(p, "default", d.min);
    d.drives = Str(p, "drives");
    if (d.drives.empty()) Fail(where + " " + d.name, "say what the parameter drives");
    if (d.max < d.min) Fail(where + " " + d.name, "max below min");
    return d;
}

// Without a "filter" entry the caller's values stay as they are. Keys missing inside the entry
// keep those values too, except the end cut-off, which becomes 0. Callers without an end cut-off
// pass null for it, as ParseSound does.
void ReadFilter(const json& o, FilterType& type, float& cutoff, float& q, float* cutoffEnd,
                const std::string& where) {
    auto it = o.find("filter");
    if (it == o.end()) return;
    type = ParseFilter(Str(*it, "type"), where);
    cutoff = Num(*it, "cutoff", cutoff);
    q = Num(*it, "q", q);
    if (cutoffEnd) *cutoffEnd = Num(*it, "cutoffEnd", 0);
    if (cutoff <= 0 || q <= 0) Fail(where, "filter cut-off and q must be above 0");
}

// Reads `sound.sections`, so the sections must be complete before the first layer is parsed;
// ParseSound sees to that order.
Layer ParseLayer(const json& l, const Sound& sound, const std::string& where) {
    Layer L;
    L.name = Str(l, "name");
    std::string at = where + " layer " + L.name;
    L.mode = ParseMode(Str(l, "mode"), at);
    L.wave = ParseWave(Str(l, "wave", "sine"), at);
    L.freq = Num(l, "freq", L.freq);
    L.freqEnd = Num(l, "freqEnd", 0);
    L.gain = Num(l, "gain", 1);
    L.pan = std::clamp(Num(l, "pan", 0), -1.0f, 1.0f);
    L.delay = Num(l, "delay", 0);
    L.repeat = Whole(l, "repeat", 1);
    L.repeatEvery = Num(l, "repeatEvery", 0);
    if (L.repeat < 1) Fail(at, "repeat must be at least 1");
    if (auto e = l.find("env"); e != l.end()) {
        L.env.attack = Num(*e, "attack", L.env.attack);
        L.env.hold = Num(*e, "hold", L.env.hold);
        L.env.decay = Num(*e, "decay", L.env.decay);
    }
    if (L.env.attack < 0 || L.env.hold < 0 || L.env.decay < 0) Fail(at, "negative envelope");
    ReadFilter(l, L.filter, L.cutoff, L.q, &L.cutoffEnd, at);
    if (auto w = l.find("wobble"); w != l.end()) {
        L.wobbleRate = Num(*w, "rate", 0);
        L.wobbleDepth = std::clamp(Num(*w, "depth", 0), 0.0f, 1.0f);
    }
    if (L.mode == LayerMode::Pattern) {
        if (!sound.hasPattern()) Fail(at, "a pattern layer needs the sound's sections");
        auto s = l.find("steps");
        if (s == l.end()) Fail(at, "a pattern layer needs steps");
        if (s->is_string()) {
            // One text serves every section: each gets its own copy, so steps[k] belongs to
            // sections[k] in either form.
            L.steps.assign(sound.sections.size(), ParseSteps(*s, at));
        } else if (s->is_object()) {
            // Walks the sound's sections rather than the object's keys. This gives the steps the
            // order of the sections, makes a missing section an error, and leaves keys that name
            // no section unread.
            for (auto& name : sound.sections) {
                auto one = s->find(name);
                if (one == s->end()) Fail(at, "no steps for section \"" + name + "\"");
                L.steps.push_back(ParseSteps(*one, at + " " + name));
            }
        } else {
            Fail(at, "steps must be a text or one text per section");
        }
    }
    return L;
}

Sound ParseSound(const json& s, const std::string& where) {
    Sound S;
    S.gain = Num(s, "gain", 1);
    ReadFilter(s, S.filter, S.cutoff, S.q, nullptr, where);
    S.bpm = Num(s, "bpm", S.bpm);
    S.stepsPerBeat = Whole(s, "stepsPerBeat", 4);
    S.stepsPerBar = Whole(s, "stepsPerBar", 16);
    if (S.bpm <= 0 || S.stepsPerBeat < 1 || S.stepsPerBar < 1) Fail(where, "bad tempo");
    if (auto sec = s.find("sections"); sec != s.end())
        for (auto& n : *sec) S.sections.push_back(n.get<std::string>());
    auto layers = s.find("layers");
    if (layers == s.end() || layers->empty()) Fail(where, "a sound needs layers");
    for (auto& l : *layers) S.layers.push_back(ParseLayer(l, S, where));
    if (S.layers.size() > AudioProject::MaxLayers) Fail(where, "too many layers");
    // A section is as long as its longest pattern layer: with layers of 16 and 12 steps it has 16.
    // Indexing steps[k] relies on ParseLayer having stored one list per section. Sections without
    // any pattern layer are refused here, as their length would be 0.
    for (std::size_t k = 0; k < S.sections.size(); ++k) {
        int steps = 0;
        for (auto& L : S.layers)
            if (L.mode == LayerMode::Pattern)
                steps = std::max(steps, static_cast<int>(L.steps[k].size()));
        if (steps == 0) Fail(where, "section \"" + S.sections[k] + "\" has no steps");
        S.sectionSteps.push_back(steps);
    }
    if (auto mods = s.find("modulations"); mods != s.end()) {
        for (auto& m : *mods) {
            // Parameter, layer and section are kept as names for now. ParseEvent resolves them,
            // because that takes the event's parameters and the project's globals, which are not
            // at hand here.
            Modulation M;
            M.param = Str(m, "param");
            M.drive = ParseDrive(Str(m, "drives"), where);
            M.layer = Str(m, "layer");
            M.section = Str(m, "section");
            if (auto in = m.find("in"); in != m.end()) {
                M.inMin = (*in)[0].get<float>();
                M.inMax = (*in)[1].get<float>();
            }
            if (auto out = m.find("out"); out != m.end()) {
                M.outMin = (*out)[0].get<float>();
                M.outMax = (*out)[1].get<float>();
            }
            S.modulations.push_back(M);
        }
    }
    return S;
}

// Seconds until the last layer has died away, or infinity for a looping event. A Hold layer is
// refused in a one-shot, where the length has to come from the layers themselves.
double SoundLength(const EventDescription& e) {
    if (e.looping) return std::numeric_limits<double>::infinity();
    double end = 0;
    const Sound& s = e.sound;
    for (auto& L : s.layers) {
        if (L.mode == LayerMode::Hold) Fail(e.path, "a one-shot cannot hold a layer");
        if (L.mode == LayerMode::Once)
            end = std::max(
                end, double(L.delay) + (L.repeat - 1) * double(L.repeatEvery) + L.env.length());
    }
    if (s.hasPattern()) {
        double tail = 0;
        for (auto& L : s.layers)
            if (L.mode == LayerMode::Pattern) tail = std::max(tail, double(L.env.length()));
        // Only the first section counts towards the length. The tail is the longest pattern
        // envelope, added because a note on the last step still sounds after the step is over: 16
        // steps of 0.125 s and a tail of 0.3 s make 2.3 s.
        end = std::max(end, s.sectionSteps[0] * s.stepSeconds() + tail);
    }
    return end;
}

// Serves events and sources alike: `key` says which field holds the name, and either way it ends
// up in `path`. The project's buses, globals and mixer parameters must already be filled.
EventDescription ParseEvent(const json& e, const char* key, const AudioProject& p) {
    EventDescription E;
    E.path = Str(e, key);
    if (E.path.empty()) Fail(key, "an entry without a " + std::string(key));
    E.looping = Flag(e, "looping", false);
    if (auto st = e.find("stop"); st != e.end()) {
        E.stopFadesOut = Flag(*st, "fadesOut", false);
        E.fadeOut = Num(*st, "seconds", 0);
        if (E.fadeOut < 0) Fail(E.path, "negative fade-out");
    }
    // An entry without a bus goes to the root, which FromJson requires to exist.
    std::string bus = Str(e, "bus", "Bus:/");
    E.bus = p.FindBus(bus);
    if (E.bus < 0) Fail(E.path, "unknown bus \"" + bus + "\"");
    if (auto ps = e.find("params"); ps != e.end())
        for (auto& q : *ps) E.params.push_back(ParseParam(q, E.path));
    if (E.params.size() > AudioProject::MaxLocalParams) Fail(E.path, "too many parameters");
    auto snd = e.find("sound");
    if (snd == e.end()) Fail(E.path, "no sound");
    E.sound = ParseSound(*snd, E.path);
    for (auto& M : E.sound.modulations) {
        // The event's own parameters are searched first, then the globals, then the mixer's, so a
        // local name hides a global one. Exactly one of the two slots is set afterwards; the other
        // stays negative.
        M.localSlot = E.FindParam(M.param);
        if (M.localSlot < 0) M.globalSlot = p.FindGlobal(M.param);
        if (M.localSlot < 0 && M.globalSlot < 0) M.globalSlot = p.FindMixerParam(M.param);
        if (M.localSlot < 0 && M.globalSlot < 0)
            Fail(E.path, "modulation by undeclared parameter \"" + M.param + "\"");
        if (M.drive == Drive::LayerGain) {
            // The search does not stop at a match, so among layers of the same name the last one
            // is driven.
            for (std::size_t i = 0; i < E.sound.layers.size(); ++i)
                if (E.sound.layers[i].name == M.layer) M.layerIndex = static_cast<int>(i);
            if (M.layerIndex < 0) Fail(E.path, "no layer \"" + M.layer + "\"");
        }
        if (M.drive == Drive::Section) {
            auto& secs = E.sound.sections;
            auto it = std::find(secs.begin(), secs.end(), M.section);
            if (it == secs.end()) Fail(E.path, "no section \"" + M.section + "\"");
            M.sectionIndex = static_cast<int>(it - secs.begin());
        }
        if (M.drive == Drive::Restart || M.drive == Drive::Section) {
            if (!E.sound.hasPattern())
                Fail(E.path, "\"" + M.param + "\" drives the sequencer of a sound that has none");
            if (M.localSlot < 0)
                Fail(E.path, "only the event's own parameters switch or restart its sequencer");
        }
        // Map divides by this difference. Only an empty range is refused; a reversed one is fine.
        if (M.inMax == M.inMin) Fail(E.path, "modulation input range of \"" + M.param + "\"");
    }
    // Comes last, as it needs the finished layers and section lengths.
    E.length = SoundLength(E);
    return E;
}

}  // namespace

float Modulation::Map(float v) const {
    float t = std::clamp((v - inMin) / (inMax - inMin), 0.0f, 1.0f);
    return outMin + (outMax - outMin) * t;
}

int EventDescription::FindParam(const std::string& name) const {
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<const AudioProject> AudioProject::FromJson(const json& doc) {
    auto p = std::make_shared<AudioProject>();
    // Has to come before the calls to value(), which throw the JSON library's own type error on
    // anything but an object.
    if (!doc.is_object()) Fail("document", "not an object");
    for (auto& b : doc.value("buses", json::array())) {
        BusDesc B;
        B.path = Str(b, "path");
        std::string parent = Str(b, "parent");
        if (!parent.empty()) {
            // Finds only the buses added so far, so a parent must be declared before its children.
            // A parent's index is therefore lower than its child's, and the tree can hold no
            // cycle.
            B.parent = p->FindBus(parent);
            if (B.parent < 0) Fail(B.path, "unknown parent bus \"" + parent + "\"");
        }
        p->buses.push_back(B);
    }
    if (p->buses.empty() || p->buses[0].path != "Bus:/" || p->buses[0].parent != -1)
        Fail("buses", "the first bus must be the root \"Bus:/\"");
    if (p->buses.size() > MaxBuses) Fail("buses", "too many buses");
    for (auto& g : doc.value("globals", json::array()))
        p->globals.push_back(ParseParam(g, "global"));
    for (auto& g : doc.value("mixer", json::array())) p->mixer.push_back(ParseParam(g, "mixer"));
    if (p->globalSlots() > MaxGlobalSlots) Fail("globals", "too many parameters");
    // Bus volume parameters refer to globals, declared after the buses in the document.
    auto busDocs = doc.value("buses", json::array());
    // The first pass added one bus per document entry, in order, so index i means the same bus in
    // both lists.
    for (std::size_t i = 0; i < busDocs.size(); ++i) {
        std::string vol = Str(busDocs[i], "volume");
        if (vol.empty()) continue;
        // Only globals can drive a bus volume; mixer parameters are not searched.
        p->buses[i].volumeSlot = p->FindGlobal(vol);
        if (p->buses[i].volumeSlot < 0) Fail(p->buses[i].path, "unknown volume \"" + vol + "\"");
    }
    for (auto& e : doc.value("events", json::array())) {
        EventDescription E = ParseEvent(e, "path", *p);
        if (E.path.rfind("event:/", 0) != 0) Fail(E.path, "event paths begin with \"event:/\"");
        // Compares with the events already added; this one is pushed only after the test. Sources
        // have a list of their own below and need no prefix.
        if (p->FindEvent(E.path) >= 0) Fail(E.path, "declared twice");
        p->events.push_back(std::move(E));
    }
    for (auto& e : doc.value("sources", json::array())) {
        EventDescription E = ParseEvent(e, "name", *p);
        if (p->FindSource(E.path) >= 0) Fail(E.path, "declared twice");
        p->sources.push_back(std::move(E));
    }
    return p;
}

// Malformed JSON throws the library's parse exception, which is not a std::runtime_error as Fail's
// is; a caller that wants both has to catch std::exception.
std::shared_ptr<const AudioProject> AudioProject::FromText(const std::string& text) {
    return FromJson(json::parse(text));
}

std::shared_ptr<const AudioProject> AudioProject::LoadFile(const std::string& path) {
    return ParseDataFile(path, FromText);
}

// Loaded on the first call and shared from then on, also when several threads ask at once. If
// loading throws, the caller gets the exception and the flag stays unset, so the next call tries
// again.
std::shared_ptr<const AudioProject> AudioProject::Game() {
    static std::once_flag once;
    static std::shared_ptr<const AudioProject> project;
    std::call_once(once, [] { project = LoadFile(DataPath("audio/tsubaro.audio.json")); });
    return project;
}

int AudioProject::FindEvent(const std::string& path) const {
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].path == path) return static_cast<int>(i);
    return -1;
}
int AudioProject::FindSource(const std::string& name) const {
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (sources[i].path == name) return static_cast<int>(i);
    return -1;
}
int AudioProject::FindBus(const std::string& path) const {
    for (std::size_t i = 0; i < buses.size(); ++i)
        if (buses[i].path == path) return static_cast<int>(i);
    return -1;
}
int AudioProject::FindGlobal(const std::string& name) const {
    for (std::size_t i = 0; i < globals.size(); ++i)
        if (globals[i].name == name) return static_cast<int>(i);
    return -1;
}
// Mixer parameters are numbered on from the globals, so one slot number covers both lists: with 3
// globals, the second mixer parameter is slot 4. The result is no index into `mixer`; slot() turns
// it back.
int AudioProject::FindMixerParam(const std::string& name) const {
    for (std::size_t i = 0; i < mixer.size(); ++i)
        if (mixer[i].name == name) return static_cast<int>(globals.size() + i);
    return -1;
}
// Takes a slot found by FindGlobal or FindMixerParam. The range is not checked, so a -1 must be
// caught by the caller.
const ParamDesc& AudioProject::slot(int s) const {
    return s < static_cast<int>(globals.size()) ? globals[s] : mixer[s - globals.size()];
}

// Note 69 is 440 Hz and 12 notes double the frequency: 57 gives 220, 81 gives 880. The divisor
// must stay a float, or the notes between octaves would collapse onto them.
float MidiToHz(int note) {
    return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

}  // namespace engine
