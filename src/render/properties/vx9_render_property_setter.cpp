#include "render/properties/vx9_render_property_setter.h"

#include <string>

#include "framework/core/qp_pointers.h"
#include "framework/messages/jn_message2_standard.h"
#include "ground/auto_ref_count.h"
#include "props/rules/parse_error.h"
#include "props/rules/value_parsers.h"
#include "props/rules/vx9_render_properties.h"
#include "util/io/jn_ini_file.h"
#include "util/text/jn_cmd_line.h"
#include "util/text/jn_string.h"

namespace {

constexpr const char* kRenderPropertiesSection = "Render Properties";
constexpr const char* kPaintKnobsSwitch = "PaintKnobs";

void PostChanged(cIKWMessageServer2* server) {
    if (server == nullptr)
        server = QP::spMS2;
    if (server == nullptr)
        return;
    cJNAutoRefCount<cJNMessage2Standard> message(new cJNMessage2Standard);
    message->SetType(kVX9MsgRenderPropertiesChanged);
    server->MessagePost(message, false);
}

struct sIniApply {
    cIVX9RenderProperties* properties;
    uint32 count;
};

void ApplyIniEntry(const cJNString& key, const cJNString& value, void* context) {
    auto* apply = static_cast<sIniApply*>(context);
    if (VX9SetRenderPropertyByName(apply->properties, key, value) == eVX9RenderPropertySet::kSet)
        ++apply->count;
}

// The value of a "-PaintKnobs:..." argument (any of the switch characters, the name in any case).
bool PaintKnobsValue(const char* argument, std::string& value) {
    if (argument[0] != '-' && argument[0] != '/' && argument[0] != '\\')
        return false;
    const std::string text(argument + 1);
    const std::string name(kPaintKnobsSwitch);
    if (text.size() <= name.size() || text[name.size()] != ':')
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto x = static_cast<unsigned char>(text[i]), y = static_cast<unsigned char>(name[i]);
        if (JNTolowerWImp(x) != JNTolowerWImp(y))
            return false;
    }
    value = text.substr(name.size() + 1);
    return true;
}

} // namespace

eVX9RenderPropertySet VX9SetRenderPropertyByName(cIVX9RenderProperties* properties, const cJNString& name,
                                                 const cJNString& value, cJNString* error) {
    if (properties == nullptr)
        return eVX9RenderPropertySet::kUnknownName;
    const char* text = name.ToChar();
    try {
        int id = properties->BoolPropertyIDFromName(text);
        if (id >= 0) {
            const uint32 u = static_cast<uint32>(id);
            properties->SetBoolValue(u, value.Strlen() == 0 ? !properties->BoolValue(u) : nVXRes::ParseBool(value));
            return eVX9RenderPropertySet::kSet;
        }
        id = properties->IntPropertyIDFromName(text);
        if (id >= 0) {
            properties->SetIntValue(static_cast<uint32>(id), nVXRes::ParseInt(value));
            return eVX9RenderPropertySet::kSet;
        }
        id = properties->FloatPropertyIDFromName(text);
        if (id >= 0) {
            properties->SetFloatValue(static_cast<uint32>(id), nVXRes::ParseFloat(value));
            return eVX9RenderPropertySet::kSet;
        }
    } catch (const nVXRes::cParseError& e) {
        if (error != nullptr)
            *error = e.Message();
        return eVX9RenderPropertySet::kBadValue;
    }
    return eVX9RenderPropertySet::kUnknownName;
}

bool VX9SetRenderPropertyAndAnnounce(cIVX9RenderProperties* properties, const cJNString& name,
                                     const cJNString& value, cIKWMessageServer2* server) {
    if (VX9SetRenderPropertyByName(properties, name, value) != eVX9RenderPropertySet::kSet)
        return false;
    PostChanged(server);
    return true;
}

uint32 VX9ReadTunableRenderProperties(cIVX9RenderProperties* properties, cJNIniFile* ini, cIKWCmdLine* commandLine,
                                      cIKWMessageServer2* server) {
    sIniApply apply{properties, 0};
    if (ini != nullptr)
        ini->EnumEntries(kRenderPropertiesSection, ApplyIniEntry, &apply);
    if (commandLine != nullptr) {
        for (int32 i = 0; i < commandLine->argc();) {
            std::string value;
            if (!PaintKnobsValue(commandLine->argv(i), value)) {
                ++i;
                continue;
            }
            size_t split = value.find(',');
            if (split == std::string::npos)
                split = value.find(' ');
            if (split != std::string::npos) {
                const cJNString name(value.substr(0, split).c_str());
                const cJNString text(value.substr(split + 1).c_str());
                if (VX9SetRenderPropertyByName(properties, name, text) == eVX9RenderPropertySet::kSet)
                    ++apply.count;
            }
            commandLine->EraseArgument(i);
        }
    }
    if (apply.count > 0)
        PostChanged(server);
    return apply.count;
}
