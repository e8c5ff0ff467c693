// The API as an OpenAPI 3 document, served at /api/v1/openapi.json. Kept as
// the JSON text itself, read once by nlohmann-json (so a slip in it fails
// the tests, not a client); the answers any call may get from the trust
// boundary (LRequestChecks.h) and the server's limits are added to every
// operation then, written once.
#include "LApi.h"

namespace ostrel::service {

namespace {

// The whole API description as one raw string literal, parsed only inside OpenApiDocument. The
// delimiter json lets the text hold a closing parenthesis followed by a quote, which would end a
// plain raw string; "(Out 3 gain)" below has one. Nothing in it is escaped for C++: the doubled
// backslash in the channel pattern reaches the JSON reader as an escaped backslash, so the
// schema's regular expression gets a backslash and a dot and matches a literal dot, and the
// escaped quotes around levels in the event stream's summary are JSON's own.
constexpr const char* kDocument = R"json({
  "openapi": "3.0.3",
  "info": {
    "title": "ostreld",
    "version": "1",
    "description": "The processor as a service: settings by name, presets, levels, filter text and an event stream. Every call carries Authorization: Bearer TOKEN when the daemon has a token; errors are {error, detail}. Every call names the service in its Host (loopback, the address it came to, or a name given with --allow-host: else 421); a call that changes anything and carries an Origin comes from the service's own page or an origin given with --allow-origin (else 403); a body comes with its type, application/json unless the route says otherwise (a form's types and none: 415); text that is no UTF-8 anywhere is 400. One address holds at most a few connections (429), the service 512 (503); a processor takes 64 waiting edits (503 with Retry-After). The installer's token is held to nothing; a room owner's token (a profile in the configuration) is held to the profile: what it does not show answers 404 (undo, redo and the history too), a name 403, a gain past the channel's highest, or an edit that would move through a link group what the profile does not let be set, 422 (error 'past a limit'; 'linked' lists what the link group would move), and every answer and event shows the profile alone. Each processor's access says what the API takes from the caller now."
  },
  "servers": [{"url": "/api/v1"}],
  "security": [{"bearer": []}],
  "components": {
    "securitySchemes": {"bearer": {"type": "http", "scheme": "bearer"}},
    "parameters": {
      "dev": {"name": "dev", "in": "path", "required": true, "description": "a processor's name, or its index from 0", "schema": {"type": "string"}},
      "channel": {"name": "channel", "in": "path", "required": true, "description": "in.A..in.D, out.1..out.8", "schema": {"type": "string", "pattern": "^(in\\.[A-D]|out\\.[1-8])$"}}
    },
    "responses": {
      "Error": {"description": "an error", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Error"}}}},
      "BadRequest": {"description": "no request this service reads: text that is no UTF-8 (in the target, a header or the body), no Host, a bad body", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Error"}}}},
      "Forbidden": {"description": "a change from the page of another origin (its Origin is neither the service's own nor one of --allow-origin): nothing done", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Error"}}}},
      "UnsupportedType": {"description": "a body without its type, of a type a form can send (text/plain, application/x-www-form-urlencoded, multipart/form-data) or of another the route does not take: nothing done", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Error"}}}},
      "Misdirected": {"description": "the Host names no name of this service (DNS rebinding): nothing done", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Error"}}}},
      "TooMany": {"description": "the client's address holds as many connections as one may (answered at once, before the request is read)", "headers": {"Retry-After": {"schema": {"type": "integer"}}}, "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Error"}}}},
      "Unavailable": {"description": "the processor is offline or no longer served, or busy (it has 64 edits waiting: Retry-After), or the service serves 512 connections", "headers": {"Retry-After": {"schema": {"type": "integer"}}}, "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Error"}}}},
      "Internal": {"description": "the request's handler failed; the service goes on and logs why", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Error"}}}}
    },
    "schemas": {
      "Error": {
        "type": "object", "required": ["error", "detail"],
        "properties": {
          "error": {"type": "string"}, "detail": {"type": "string"},
          "names": {"type": "object", "additionalProperties": {"type": "string"}, "description": "a 422 of a PATCH: the reason per name"},
          "linked": {"type": "array", "items": {"type": "string"}, "description": "a 422 'past a limit' of an owner's PATCH: the names refused that the edit did not name, which it would move through a link group"}
        }
      },
      "Preset": {"type": "object", "required": ["number", "name"], "properties": {"number": {"type": "integer"}, "name": {"type": "string"}}},
      "Access": {
        "type": "object",
        "description": "What the API takes from this caller now, in the processor's state: the web remote enables a control exactly where its call would be taken",
        "required": ["role", "why", "recall", "store", "edit", "presets", "channels", "names"],
        "properties": {
          "role": {"type": "string", "enum": ["installer", "owner"]},
          "why": {"type": "string", "enum": ["offline", "locked", "panel"], "nullable": true, "description": "why some of it is refused: offline; locked (the machine lock, and the service holds no password that opens it); panel (the panel lock in force holds some of it)"},
          "recall": {"type": "boolean"}, "store": {"type": "boolean"},
          "edit": {"type": "array", "items": {"type": "string"}, "description": "each channel's gain, mute, polarity and source that a PATCH takes now"},
          "presets": {"type": "array", "items": {"type": "integer", "minimum": 1, "maximum": 30}, "description": "the presets shown"},
          "channels": {"type": "array", "description": "the channels shown", "items": {"type": "object", "required": ["channel", "name", "gainMax"], "properties": {"channel": {"type": "string"}, "name": {"type": "string", "nullable": true, "description": "the owner's name of it; null: the processor's"}, "gainMax": {"type": "string", "nullable": true, "description": "the highest gain the owner may set; null: the processor's top"}}}},
          "names": {"type": "object", "required": ["codePage", "presetBytes"], "properties": {"codePage": {"type": "integer", "description": "the Windows code page the processor keeps names in"}, "presetBytes": {"type": "integer", "description": "the bytes of a preset name in it"}}}
        }
      },
      "Device": {
        "type": "object",
        "required": ["index", "name", "link", "identity", "online", "lastSeen", "lock", "preset", "access"],
        "properties": {
          "index": {"type": "integer"}, "name": {"type": "string"},
          "link": {"type": "string", "description": "net:HOST:PORT, serial:DEVICE, usb or usb:PATH"},
          "identity": {"type": "string"}, "online": {"type": "boolean"},
          "lastSeen": {"type": "string", "format": "date-time", "nullable": true},
          "lock": {"type": "object", "required": ["machine", "panel"], "properties": {"machine": {"type": "boolean"}, "panel": {"type": "boolean"}}},
          "preset": {"allOf": [{"$ref": "#/components/schemas/Preset"}], "nullable": true},
          "access": {"$ref": "#/components/schemas/Access"}
        }
      },
      "Settings": {"type": "object", "required": ["settings"], "properties": {"settings": {"type": "object", "additionalProperties": {"type": "string"}}}},
      "Level": {"type": "object", "required": ["channel", "db", "clip", "limit"], "properties": {"channel": {"type": "string"}, "db": {"type": "number"}, "clip": {"type": "boolean"}, "limit": {"type": "boolean"}}},
      "Levels": {"type": "object", "required": ["levels"], "properties": {"levels": {"type": "array", "items": {"$ref": "#/components/schemas/Level"}}}},
      "History": {
        "type": "object", "required": ["steps", "done"],
        "properties": {
          "steps": {"type": "array", "description": "oldest first", "items": {"type": "object", "required": ["caption", "settings"], "properties": {
            "caption": {"type": "string", "description": "what the step is called, as the editor's Edit menu names it (Out 3 gain)"},
            "settings": {"type": "array", "items": {"type": "object", "required": ["setting", "before", "after"], "properties": {"setting": {"type": "string"}, "before": {"type": "string"}, "after": {"type": "string"}}}}}}},
          "done": {"type": "integer", "description": "the steps done; those after them are undone, for a redo"}
        }
      },
      "PresetAnswer": {"type": "object", "required": ["preset"], "properties": {"preset": {"$ref": "#/components/schemas/Preset"}}},
      "PeqReport": {
        "type": "object",
        "properties": {
          "channel": {"type": "string"},
          "bands": {"type": "array", "items": {"type": "object", "properties": {"band": {"type": "integer"}, "file": {"type": "string"}, "device": {"type": "string"}, "bypass": {"type": "boolean"}}}},
          "preampDb": {"type": "number", "nullable": true},
          "largestDifferenceDb": {"type": "number"}, "largestDifferenceAtHz": {"type": "number"},
          "report": {"type": "string"}, "sent": {"type": "boolean"}
        }
      }
    }
  },
  "paths": {
    "/auth": {
      "get": {
        "summary": "Whether the daemon has a token (and the one given is right)",
        "security": [],
        "responses": {
          "200": {"description": "auth", "content": {"application/json": {"schema": {"type": "object", "required": ["auth"], "properties": {"auth": {"type": "boolean"}}}}}},
          "401": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/openapi.json": {"get": {"summary": "This document", "responses": {"200": {"description": "OpenAPI 3"}, "401": {"$ref": "#/components/responses/Error"}}}},
    "/devices": {
      "get": {
        "summary": "The processors",
        "responses": {
          "200": {"description": "the processors", "content": {"application/json": {"schema": {"type": "object", "required": ["devices"], "properties": {"devices": {"type": "array", "items": {"$ref": "#/components/schemas/Device"}}}}}}},
          "401": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}": {
      "parameters": [{"$ref": "#/components/parameters/dev"}],
      "get": {
        "summary": "One processor",
        "responses": {
          "200": {"description": "the processor", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Device"}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/settings": {
      "parameters": [{"$ref": "#/components/parameters/dev"}],
      "get": {
        "summary": "Settings by name, as ostrel get --json gives them",
        "parameters": [{"name": "name", "in": "query", "required": false, "description": "a name or pattern as ostrel get takes it (out.3.*); repeatable; none: all", "schema": {"type": "array", "items": {"type": "string"}}, "style": "form", "explode": true}],
        "responses": {
          "200": {"description": "the values", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Settings"}}}},
          "400": {"$ref": "#/components/responses/Error"}, "401": {"$ref": "#/components/responses/Error"},
          "404": {"$ref": "#/components/responses/Error"}, "503": {"$ref": "#/components/responses/Error"}
        }
      },
      "patch": {
        "summary": "Set settings by name: every assignment checked first (422, nothing sent), then the requests `ostrel set` sends, answered once the processor has acknowledged each",
        "requestBody": {"required": true, "content": {"application/json": {"schema": {"type": "object", "additionalProperties": {"type": "string"}}}}},
        "responses": {
          "200": {"description": "every setting the edit moved, as now held", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Settings"}}}},
          "400": {"$ref": "#/components/responses/Error"}, "401": {"$ref": "#/components/responses/Error"},
          "403": {"$ref": "#/components/responses/Error"},
          "404": {"$ref": "#/components/responses/Error"}, "409": {"$ref": "#/components/responses/Error"},
          "413": {"$ref": "#/components/responses/Error"}, "422": {"$ref": "#/components/responses/Error"},
          "503": {"$ref": "#/components/responses/Error"}, "504": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/show": {
      "parameters": [{"$ref": "#/components/parameters/dev"}],
      "get": {
        "summary": "Every setting as NAME=VALUE lines, as ostrel show",
        "responses": {
          "200": {"description": "the lines", "content": {"text/plain": {"schema": {"type": "string"}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"},
          "503": {"$ref": "#/components/responses/Error"}
        }
      },
      "put": {
        "summary": "NAME=VALUE lines, as ostrel set --file takes them; answered as PATCH",
        "requestBody": {"required": true, "content": {"text/x-ostrel-settings": {"schema": {"type": "string"}}, "application/octet-stream": {"schema": {"type": "string"}}}},
        "responses": {
          "200": {"description": "every setting the edit moved", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Settings"}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"},
          "409": {"$ref": "#/components/responses/Error"}, "413": {"$ref": "#/components/responses/Error"},
          "422": {"$ref": "#/components/responses/Error"}, "503": {"$ref": "#/components/responses/Error"},
          "504": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/presets": {
      "parameters": [{"$ref": "#/components/parameters/dev"}],
      "get": {
        "summary": "The current preset and the 30 stored ones",
        "responses": {
          "200": {"description": "the presets", "content": {"application/json": {"schema": {"type": "object", "required": ["current", "presets"], "properties": {"current": {"type": "integer"}, "presets": {"type": "array", "items": {"type": "object", "required": ["number", "name", "stored"], "properties": {"number": {"type": "integer"}, "name": {"type": "string"}, "stored": {"type": "boolean"}}}}}}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"},
          "503": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/presets/{n}/recall": {
      "parameters": [{"$ref": "#/components/parameters/dev"}, {"name": "n", "in": "path", "required": true, "description": "0..30; 0 is the factory preset F00", "schema": {"type": "integer", "minimum": 0, "maximum": 30}}],
      "post": {
        "summary": "Recall a preset; answered once the processor has loaded it and it has been read back",
        "responses": {
          "200": {"description": "the preset in use", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/PresetAnswer"}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"},
          "409": {"$ref": "#/components/responses/Error"}, "503": {"$ref": "#/components/responses/Error"},
          "504": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/presets/{n}/store": {
      "parameters": [{"$ref": "#/components/parameters/dev"}, {"name": "n", "in": "path", "required": true, "description": "1..30", "schema": {"type": "integer", "minimum": 1, "maximum": 30}}],
      "post": {
        "summary": "Store the live settings as preset n with a name: at most 14 bytes in the processor's code page (14 Latin letters, 7 Chinese characters); a longer one is refused (422), never cut",
        "requestBody": {"required": true, "content": {"application/json": {"schema": {"type": "object", "required": ["name"], "properties": {"name": {"type": "string"}}}}}},
        "responses": {
          "200": {"description": "the preset stored", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/PresetAnswer"}}}},
          "400": {"$ref": "#/components/responses/Error"}, "401": {"$ref": "#/components/responses/Error"},
          "404": {"$ref": "#/components/responses/Error"}, "409": {"$ref": "#/components/responses/Error"},
          "422": {"$ref": "#/components/responses/Error"}, "503": {"$ref": "#/components/responses/Error"},
          "504": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/levels": {
      "parameters": [{"$ref": "#/components/parameters/dev"}],
      "get": {
        "summary": "The meters: 12 entries in.A..in.D, out.1..out.8, in dB as the window's meters read them, clip (the top segment lit) and limit (the limiter's lamp flag)",
        "responses": {
          "200": {"description": "the levels", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Levels"}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"},
          "503": {"$ref": "#/components/responses/Error"}, "504": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/curves/{channel}": {
      "parameters": [{"$ref": "#/components/parameters/dev"}, {"$ref": "#/components/parameters/channel"}],
      "get": {
        "summary": "A channel's response as the window's plot adds it up (PEQ bands, FIR, crossovers): 256 log-spaced points from 20 Hz to 20 kHz",
        "responses": {
          "200": {"description": "the response", "content": {"application/json": {"schema": {"type": "object", "required": ["channel", "freq", "magnitude", "phase"], "properties": {"channel": {"type": "string"}, "freq": {"type": "array", "items": {"type": "number"}, "description": "Hz"}, "magnitude": {"type": "array", "items": {"type": "number"}, "description": "dB"}, "phase": {"type": "array", "items": {"type": "number"}, "description": "degrees"}}}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"},
          "503": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/peq/{channel}": {
      "parameters": [{"$ref": "#/components/parameters/dev"}, {"$ref": "#/components/parameters/channel"}],
      "get": {
        "summary": "The channel's bands as filter text, as ostrel peq export",
        "responses": {
          "200": {"description": "filter text", "content": {"text/plain": {"schema": {"type": "string"}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"},
          "503": {"$ref": "#/components/responses/Error"}
        }
      },
      "put": {
        "summary": "Filter text of a measurement program onto the channel's bands, as ostrel peq import",
        "parameters": [{"name": "dry_run", "in": "query", "required": false, "description": "1: the report alone, nothing sent", "schema": {"type": "integer", "enum": [0, 1]}}],
        "requestBody": {"required": true, "content": {"text/x-ostrel-filters": {"schema": {"type": "string"}}, "application/octet-stream": {"schema": {"type": "string"}}}},
        "responses": {
          "200": {"description": "the import's report", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/PeqReport"}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"},
          "409": {"$ref": "#/components/responses/Error"}, "413": {"$ref": "#/components/responses/Error"},
          "422": {"$ref": "#/components/responses/Error"}, "503": {"$ref": "#/components/responses/Error"},
          "504": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/history": {
      "parameters": [{"$ref": "#/components/parameters/dev"}],
      "get": {
        "summary": "The undo history: each edit a client made (a PATCH, a forwarded frame, an import) is a step; a read of what the processor changed itself (a recall, its front panel, a reconnect) starts it afresh",
        "responses": {
          "200": {"description": "the steps", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/History"}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"},
          "503": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/undo": {
      "parameters": [{"$ref": "#/components/parameters/dev"}],
      "post": {
        "summary": "Undo the last step done: its values before, sent as the editor's Undo sends them (source undo), all or nothing; answered once acknowledged. A request of it the processor refuses (422) takes back what it took of the rest, and the step stays done",
        "responses": {
          "200": {"description": "every setting the undo moved, as now held", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Settings"}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"},
          "409": {"$ref": "#/components/responses/Error"}, "422": {"$ref": "#/components/responses/Error"},
          "503": {"$ref": "#/components/responses/Error"}, "504": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/redo": {
      "parameters": [{"$ref": "#/components/parameters/dev"}],
      "post": {
        "summary": "Redo the first step undone: its values after, as the editor's Redo sends them",
        "responses": {
          "200": {"description": "every setting the redo moved, as now held", "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Settings"}}}},
          "401": {"$ref": "#/components/responses/Error"}, "404": {"$ref": "#/components/responses/Error"},
          "409": {"$ref": "#/components/responses/Error"}, "422": {"$ref": "#/components/responses/Error"},
          "503": {"$ref": "#/components/responses/Error"}, "504": {"$ref": "#/components/responses/Error"}
        }
      }
    },
    "/devices/{dev}/events": {
      "parameters": [{"$ref": "#/components/parameters/dev"}],
      "get": {
        "summary": "The event stream, a WebSocket (subprotocols ostrel.v1 and bearer.TOKEN); an upgrade with an Origin of another site is refused (403). The server pings a silent client and closes one that stays silent 20 seconds; a message that is no UTF-8 text closes the stream (1007); when the processor is no longer served (a new configuration) the stream is closed with code 1001 and the reason. Server to client, one JSON object a text message: hello {device}, setting {setting, value, before, source: api (a call), forward (a client of the forwarded port), undo (an undo or redo), device (what the processor changed itself: a recall, its front panel, a reconnect)}, each once the processor holds it, online {online, lastSeen}, preset {preset}, access {access} (what the API takes from this client changed), forward {event: left, peer, detail} (a client of the forwarded port went away in the middle of its requests), levels {levels} once asked. Client to server: {\"levels\": RATE}, 0..20 a second, 0 stops.",
        "responses": {
          "101": {"description": "switching protocols"},
          "400": {"$ref": "#/components/responses/Error"}, "401": {"$ref": "#/components/responses/Error"},
          "404": {"$ref": "#/components/responses/Error"}
        }
      }
    }
  }
})json";

// The answers of the trust boundary and the limits, on every operation: the
// code and the response of the components that tells it; some only where a
// call changes something (the event stream's upgrade too, which has no body).
struct CommonAnswer {
    // The HTTP status as text, because the keys under an operation's responses are strings; it is
    // used as that key, so an entry a path already lists under the same code is replaced.
    const char* code;
    // A key of components.responses in kDocument. The reference written is
    // "#/components/responses/" followed by this name, so the name must match a key there exactly,
    // or the operation points at nothing.
    const char* response;
    // True: only for operations that can change something, which AddCommonAnswers takes to be
    // every method but get, plus the event stream's get. False: for every operation.
    bool changesOnly;
    // True: never for the event stream, which counts as a change but whose upgrade has no body to
    // carry a type. For every other operation this flag changes nothing; only the events test
    // reads it.
    bool bodyOnly;
};
// Seven entries: 400, 421, 429, 500 and 503 go on every operation, 403 only where a call changes
// something, and 415 there too but not on the event stream. Each entry writes a different code, so
// their order here does not affect the result.
constexpr CommonAnswer kCommonAnswers[] = {
    {"400", "BadRequest", false, false},   {"421", "Misdirected", false, false},
    {"429", "TooMany", false, false},      {"500", "Internal", false, false},
    {"503", "Unavailable", false, false},  {"403", "Forbidden", true, false},
    {"415", "UnsupportedType", true, true}};

// Walks every operation of the parsed document and writes the shared answers into its responses.
// Traced: GET /devices keeps its 200 and 401 and gains 400, 421, 429, 500 and 503. PATCH
// /devices/{dev}/settings gains all seven; its own 400, 403 and 503 entries are replaced by the
// references to BadRequest, Forbidden and Unavailable. The event stream's GET gains 403 but not
// 415, and its 400 becomes BadRequest. Must run on the parsed tree, before it is dumped.
void AddCommonAnswers(Json& doc) {
    // The outer loop goes over the path items under "paths", the inner one over each key of a path
    // item: its methods, and for most paths a "parameters" list shared by its operations.
    for (auto& [path, item] : doc["paths"].items())
        for (auto& [method, operation] : item.items()) {
            // A path item's "parameters" is an array, not an operation; indexing an array with the
            // key "responses" would make the JSON library throw, and it must get no responses
            // anyway.
            if (method == "parameters") continue;
            // An exact match on the path's text as written in kDocument: the stream is told apart
            // by this string alone, so renaming the path there without renaming it here would give
            // the stream 415 and drop its special case.
            const bool events = path == "/devices/{dev}/events";
            // Any method but get counts as a change: post, put and patch alike, so the recall,
            // store, undo and redo calls also get 403 and 415. The event stream is counted as a
            // change even though it is a get, so its upgrade gets 403.
            const bool changes = method != "get" || events;
            // An entry is written when the operation changes something or the answer is not
            // limited to changes, and it is not a body-only answer on the event stream. Assigning
            // through operator[] creates the code's key, or replaces whatever the path listed
            // there, with a single $ref object.
            for (const CommonAnswer& a : kCommonAnswers)
                if ((changes || !a.changesOnly) && !(events && a.bodyOnly))
                    operation["responses"][a.code] =
                        Json{{"$ref", std::string("#/components/responses/") + a.response}};
        }
}

}  // namespace

// Returns the document as compact JSON text, built on the first call and the same string for every
// call after it; the reference stays valid for the rest of the program, so callers may keep it
// without copying.
const std::string& OpenApiDocument() {
    // A function-local static: C++ runs its initializer once, and threads calling at the same time
    // wait for it to finish. If the initializer throws, the static is left uninitialized and the
    // next call tries again.
    static const std::string document = [] {
        // Parsing throws on any slip in kDocument's JSON, so a broken document fails at its first
        // use instead of being served as bad text.
        Json doc = Json::parse(kDocument);
        // The shared answers are added to the tree, not to the text, so they go in once here and
        // every later call serves the result.
        AddCommonAnswers(doc);
        // Dumped with no indent, giving the whole document as one line; this string, not the tree,
        // is what the static keeps.
        return doc.dump();
    }();
    // The same object on every call; built only once, as the static's initializer runs a single
    // time.
    return document;
}

}  // namespace ostrel::service
