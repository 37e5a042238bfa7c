#include "props/rules/builtin_commands.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "props/rules/argument_splitting.h"
#include "props/rules/command_parser.h"
#include "props/rules/parse_error.h"
#include "props/rules/switch_helpers.h"
#include "props/rules/value_parsers.h"

namespace nVXRes {

namespace {

using tArgs = std::vector<cJNString>;

class cEndBlockCommand : public cSimpleCommandT<cCommandParser> {
public:
    using cSimpleCommandT<cCommandParser>::Parse;
    void Parse(tArgs&, cCommandParser* parser) override { parser->EndInnermostBlock(); }
};

class cVersionCommand : public cSimpleCommandT<cCommandParser> {
public:
    using cSimpleCommandT<cCommandParser>::Parse;
    void Parse(tArgs& args, cCommandParser* parser) override {
        if (args.size() != 2)
            throw cParseError("wrong number of arguments");
        // The C library's reading of an integer, held to the int range.
        errno = 0;
        long value = std::strtol(args[1].ToChar(), nullptr, 10);
        if (value > INT_MAX)
            value = INT_MAX;
        if (value < INT_MIN)
            value = INT_MIN;
        parser->SetVersion(static_cast<int>(value));
    }
};

class cListCommandsCommand : public cSimpleCommandT<cCommandParser> {
public:
    using cSimpleCommandT<cCommandParser>::Parse;
    void Parse(tArgs&, cCommandParser*) override { throw cParseError("unimplemented"); }
};

class cTraceCommand : public cSimpleCommandT<cCommandParser> {
public:
    using cSimpleCommandT<cCommandParser>::Parse;
    void Parse(tArgs& args, cCommandParser*) override {
        if (args.size() != 2)
            throw cParseError("wrong number of arguments");
    }
};

class cSetCommand : public cSimpleCommandT<cCommandParser> {
public:
    using cSimpleCommandT<cCommandParser>::Parse;
    void Parse(tArgs& args, cCommandParser* parser) override {
        if (args.size() < 3)
            throw cParseError("not enough arguments");
        const cJNString& word = args[0];
        cJNString text;
        if (word.IsEqual(kSetIToken, kJNStringNPos, true)) {
            text.Sprintf("%d", ParseInt(args[2]));
        } else if (word.IsEqual(kSetFToken, kJNStringNPos, true)) {
            DToStrEnglish(ParseFloat(args[2]), text);
        } else if (word.IsEqual(kSetCToken, kJNStringNPos, true)) {
            text = ColorText(args);
        } else if (word.IsEqual(kSetV3Token, kJNStringNPos, true)) {
            text = Vector3Text(args);
        } else {
            text = args[2];
        }
        parser->SetVariable(args[1].ToChar(), text.ToChar());
    }

private:
    static void AppendNumber(cJNString& out, double value, bool blank) {
        cJNString number;
        DToStrEnglish(value, number);
        if (blank)
            out.Append(" ", 1);
        out.Append(number);
    }

    static cJNString ColorText(tArgs& args) {
        tColorAlpha c = ParseColorAlpha(args[2]);
        std::vector<int> at;
        if (FindSwitchArgumentIndices(&at, args, "scale", 1)) {
            float s = ParseFloat(args[static_cast<size_t>(at[0])]);
            c.r *= s;
            c.g *= s;
            c.b *= s;
        }
        if (FindSwitchArgumentIndices(&at, args, "mult", 1)) {
            tColorAlpha m = ParseColorAlpha(args[static_cast<size_t>(at[0])]);
            c = {c.r * m.r, c.g * m.g, c.b * m.b, c.a * m.a};
        }
        if (FindSwitchArgumentIndices(&at, args, "add", 1)) {
            tColorAlpha a = ParseColorAlpha(args[static_cast<size_t>(at[0])]);
            c = {c.r + a.r, c.g + a.g, c.b + a.b, c.a + a.a};
        }
        if (FindSwitchArgumentIndices(&at, args, "alpha", 1))
            c.a = ParseFloat(args[static_cast<size_t>(at[0])]);
        cJNString out;
        AppendNumber(out, c.r, false);
        AppendNumber(out, c.g, true);
        AppendNumber(out, c.b, true);
        if (c.a < 1.0f)
            AppendNumber(out, c.a, true);
        return out;
    }

    static cJNString Vector3Text(tArgs& args) {
        tVector3 v = ParseVector3(args[2]);
        std::vector<int> at;
        if (FindSwitchArgumentIndices(&at, args, "scale", 1)) {
            float s = ParseFloat(args[static_cast<size_t>(at[0])]);
            v = {v.x * s, v.y * s, v.z * s};
        }
        if (FindSwitchArgumentIndices(&at, args, "mult", 1)) {
            tVector3 m = ParseVector3(args[static_cast<size_t>(at[0])]);
            v = {v.x * m.x, v.y * m.y, v.z * m.z};
        }
        if (FindSwitchArgumentIndices(&at, args, "add", 1)) {
            tVector3 a = ParseVector3(args[static_cast<size_t>(at[0])]);
            v = {v.x + a.x, v.y + a.y, v.z + a.z};
        }
        cJNString out;
        AppendNumber(out, v.x, false);
        AppendNumber(out, v.y, true);
        AppendNumber(out, v.z, true);
        return out;
    }
};

class cEvalCommand : public cSimpleCommandT<cCommandParser> {
public:
    using cSimpleCommandT<cCommandParser>::Parse;
    void Parse(tArgs& args, cCommandParser* parser) override {
        if (args.size() != 2)
            throw cParseError("Wrong number of arguments");
        tArgs line;
        SplitIntoArguments(&line, args[1]);
        parser->ParseCommandArguments(line);
    }
};

class cDefineCommand : public cSimpleCommandT<cCommandParser> {
public:
    using cSimpleCommandT<cCommandParser>::Parse;
    void Parse(tArgs& args, cCommandParser* parser) override {
        std::vector<int> at;
        FindNonSwitchIndices(&at, args, 2);
        tArgs parameters;
        SplitIntoArguments(&parameters, args[static_cast<size_t>(at[1])]);
        parser->BeginDefinition(args[static_cast<size_t>(at[0])], std::move(parameters));
    }
};

class cEndDefCommand : public cSimpleCommandT<cCommandParser> {
public:
    using cSimpleCommandT<cCommandParser>::Parse;
    void Parse(tArgs&, cCommandParser* parser) override { parser->EndDefinition(); }
};

class cCreateCommand : public cSimpleCommandT<cCommandParser> {
public:
    using cSimpleCommandT<cCommandParser>::Parse;
    void Parse(tArgs& args, cCommandParser* parser) override {
        if (args.size() != 3)
            throw cParseError("wrong number of arguments");
        tArgs actuals;
        SplitIntoArguments(&actuals, args[2]);
        parser->RunMacro(args[1], actuals);
    }
};

class cArrayCreateCommand : public cSimpleCommandT<cCommandParser> {
public:
    using cSimpleCommandT<cCommandParser>::Parse;
    void Parse(tArgs& args, cCommandParser* parser) override {
        if (args.size() != 3)
            throw cParseError("Wrong number of arguments");
        int count = ParseInt(args[2]);
        if (count > static_cast<int>(kMaxArrayCount))
            throw cParseError("Array count %d is above the limit of %u", count, kMaxArrayCount);
        for (int i = 0; i < count; ++i) {
            cJNString actualsText;
            actualsText.Sprintf("%d %d", i, count);
            tArgs line{cJNString(kCreateToken), args[1], actualsText};
            parser->ParseCommandArguments(line);
        }
    }
};

class cNamespaceCommand : public cBlockCommandT<cCommandParser> {
public:
    using cBlockCommandT<cCommandParser>::Parse;
    using cBlockCommandT<cCommandParser>::EndBlock;
    void Parse(tArgs& args, cCommandParser* parser) override {
        if (args.size() != 2)
            throw cParseError("Expected (one) namespace name");
        // Every variable lookup tries each open level, so the levels and their names are bounded.
        if (parser->NamespaceDepth() >= kMaxNamespaceDepth)
            throw cParseError("Namespaces nested deeper than %u levels", kMaxNamespaceDepth);
        if (parser->NamespacePrefixLength() + args[1].Strlen() + 1 > kMaxNamespacePrefixLength)
            throw cParseError("Namespace names longer than %u bytes in all", kMaxNamespacePrefixLength);
        StartBlock(parser);
        parser->PushNamespace(args[1].ToChar());
    }
    void EndBlock(cCommandParser* parser) override { parser->PopNamespace(); }
};

} // namespace

void RegisterBuiltInCommands(cCommandParser& parser) {
    parser.RegisterCommand(kEndBlockToken, new cEndBlockCommand);
    parser.RegisterCommand(kVersionToken, new cVersionCommand);
    parser.RegisterCommand(kListCommandsToken, new cListCommandsCommand);
    parser.RegisterCommand(kTraceToken, new cTraceCommand);
    parser.RegisterCommand(kSetToken, new cSetCommand);
    parser.RegisterCommand(kSetIToken, new cSetCommand);
    parser.RegisterCommand(kSetFToken, new cSetCommand);
    parser.RegisterCommand(kSetCToken, new cSetCommand);
    parser.RegisterCommand(kSetV3Token, new cSetCommand);
    parser.RegisterCommand(kEvalToken, new cEvalCommand);
    parser.RegisterCommand(kDefineToken, new cDefineCommand);
    parser.RegisterCommand(kEndDefToken, new cEndDefCommand);
    parser.RegisterCommand(kCreateToken, new cCreateCommand);
    parser.RegisterCommand(kArrayCreateToken, new cArrayCreateCommand);
    parser.RegisterCommand(kNamespaceToken, new cNamespaceCommand);
}

} // namespace nVXRes
