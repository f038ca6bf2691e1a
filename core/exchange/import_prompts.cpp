// The conversion prompts, word for word as the user hands them to an AI chat.
#include "core/exchange/import_prompts.hpp"

namespace vandrel::exchange {

namespace {

// The raw string delimiter lets the text hold quotes and backslashes as they are: the example's
// "\n" reaches the AI as a backslash and n, the form it must write inside JSON strings. The prompt
// ends at the dashed line, so the user's checklist follows it in the chat. Although it asks for a
// bare object, read_pasted_answer still finds one inside a code fence or among other text. An
// answer of this shape has no "itemKind" and no string "body", so read_pasted_answer reads it as a
// checklist.
constexpr std::string_view kChecklistPrompt =
    R"PROMPT(You convert existing checklists into the "Vandrel" checklist format. I will give you the contents of a checklist — it may come from a Word document, a PDF, an email, notes, or another checklist app — and you convert it into a single JSON object matching the schema below.

## Output rules

- Reply with only the JSON object: no commentary before or after it, and no code fence.
- Every field in the schema must be present, even when it is empty.
- Do not invent steps that are not in the source, and keep the source's order.
- Do not include "id" fields; the application generates them on import.

## Schema

```
{
  "name": "string — the checklist's title",
  "resources": [
    {
      "label": "string — a short human-readable name",
      "kind": "web or file",
      "target": "string — a full https:// URL for web, or an absolute file path for file"
    }
  ],
  "sections": [
    {
      "name": "string — the group heading; \"\" when the source has no groups",
      "collapsed": false,
      "tasks": [
        {
          "title": "string — one short imperative step",
          "details": "string — Markdown explaining the step; \"\" when there is nothing to add",
          "done": false,
          "resources": []
        }
      ]
    }
  ]
}
```

## How to map the source

- Headings that group steps (phases, rooms, times of day) become sections with that name. A flat list becomes one section whose name is the empty string "".
- Top-level "resources" are links or files for the whole checklist (such as an overview video). Links that belong to one step go in that step's "resources".
- A "title" is the action itself, kept under about 60 characters. Explanation, warnings and context move into "details".
- "details" supports Markdown: headings, "-" bullets (indent sub-bullets by two spaces), **bold**, numbered lists and links. Keep sub-steps as nested bullets rather than flattening them.
- Every URL in the text becomes a resource of kind "web". Use kind "file" only when the source clearly references a local file path.
- Every "done" is false.

## Example output

{
  "name": "Sunday Service Setup",
  "resources": [
    {
      "label": "Full setup walkthrough",
      "kind": "web",
      "target": "https://example.com/setup-walkthrough"
    }
  ],
  "sections": [
    {
      "name": "Before doors open",
      "collapsed": false,
      "tasks": [
        {
          "title": "Power on the sound board",
          "details": "1. Wall power\n2. The board\n3. The speakers\n\n**Wait for the board to finish booting before touching faders.**",
          "done": false,
          "resources": []
        }
      ]
    }
  ]
}

## The checklist to convert

Paste your checklist below this line, then send.
------------------------------------------------------------
)PROMPT";

// This schema's "itemKind" of "doc" and its string "body" are each enough for read_pasted_answer
// to read the answer as a doc rather than a checklist. The body is Markdown carried inside one
// JSON string, which is why the example writes its line breaks as "\n" escapes. Each image becomes
// a placeholder line whose alt text describes it, so the picture can be matched up later. Like the
// checklist prompt, it ends at the dashed line where the user's document is pasted.
constexpr std::string_view kDocPrompt =
    R"PROMPT(You convert reference documents into the "Vandrel" doc format. I will give you the contents of a document — a Word file, a PDF, a printout, or notes — that explains how something works and is not a step-by-step checklist, and you convert it into a single JSON object matching the schema below.

## Output rules

- Reply with only the JSON object: no commentary, and no code fence.
- Every field must be present, even when it is empty.
- Keep all of the source's wording. Do not summarise, shorten or rewrite sentences: this is a formatting job, not an editing job.

## Schema

```
{
  "itemKind": "doc",
  "name": "string — the document's title",
  "body": "string — the whole document as Markdown",
  "resources": [
    {
      "label": "string — a short human-readable name",
      "kind": "web or file",
      "target": "string — a full https:// URL for web, or an absolute file path for file"
    }
  ]
}
```

## How to map the source to Markdown

Mirror the source's layout as closely as Markdown allows:

- Headings and sub-headings become "#", "##", "###" at the source's own levels and in its order.
- Bulleted lists become "-" bullets, with two spaces of indentation per level.
- Numbered lists keep their numbering style.
- Bold and italic stay bold and italic.
- Tables become Markdown tables with a header separator row.
- Callouts, notes and warnings become "> " blockquotes.
- Page breaks, headers, footers and page numbers are artifacts of the page: drop them.
- Every image or diagram becomes a placeholder on its own line, `![description of the diagram](REPLACE_WITH_IMAGE_PATH)`, with alt text that describes what it shows so it can be matched up later.
- Every URL becomes a resource of kind "web", and also stays an inline link where it was inline.

## Example output

{
  "itemKind": "doc",
  "name": "How the sound system is wired",
  "body": "## Signal path\n\n- **Microphones** plug into the stage box.\n- The **stage box** feeds the board:\n  - channels 1–8: vocal microphones\n  - channels 9–16: instruments\n- The **board** feeds the amplifiers, which feed the speakers.\n\n> Never unplug the stage box while the board is on.",
  "resources": []
}

## The document to convert

Paste your document below this line, then send.
------------------------------------------------------------
)PROMPT";

}  // namespace

// Any variant other than "checklist" or "doc" gets an empty view; the prompts are constants with
// static storage, so the returned view stays valid.
std::string_view conversion_prompt(std::string_view variant) {
  if (variant == "checklist") return kChecklistPrompt;
  if (variant == "doc") return kDocPrompt;
  return {};
}

}  // namespace vandrel::exchange
