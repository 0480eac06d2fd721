// The page of GET /: the server list for people. One document with its style and script,
// so the master serves everything it needs; it reads /servers.json every 10 s and rebuilds
// the list in place. Every name is hostile input: it goes into the page as textContent only.
#include "http.h"

// Holds the whole page as one raw string literal, so the text may contain quotes and backslashes
// freely but must not contain the closing delimiter. In the script, refresh fetches the list and
// hands it to show, which sorts it, builds the first "shown" items through entry and swaps them
// in. The variables "last" and "shown" outlive a refresh, so "Show more" redraws without a fetch
// and the longer view survives the next one. Opened player lists are matched by server address,
// because each redraw replaces the elements. A failed fetch changes just the summary line and
// leaves the old list standing.
const char PageHtml[] = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Vorlen servers</title>
<style>
:root { color-scheme: light dark; --bg: #f4f4f1; --card: #fff; --ink: #1d1d1b; --dim: #62625c;
  --line: #d9d9d2; --accent: #a3261b; --accent-ink: #fff; }
@media (prefers-color-scheme: dark) {
  :root { --bg: #161615; --card: #222220; --ink: #ecece6; --dim: #a3a39a; --line: #3a3a36;
    --accent: #d2483a; }
}
* { box-sizing: border-box; }
body { margin: 0; background: var(--bg); color: var(--ink);
  font: 16px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; }
main { max-width: 64rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.6rem; margin: .5rem 0 .25rem; }
#summary { color: var(--dim); margin: 0 0 1rem; }
#list { list-style: none; margin: 0; padding: 0; display: grid; gap: .6rem; }
.server { background: var(--card); border: 1px solid var(--line); border-radius: .5rem;
  padding: .75rem 1rem; display: grid; gap: .35rem .75rem;
  grid-template-columns: 1fr auto; align-items: center; }
.name { font-weight: 600; font-size: 1.1rem; overflow-wrap: anywhere; margin: 0; }
.count { font-variant-numeric: tabular-nums; font-weight: 600; text-align: right; white-space: nowrap;
  grid-column: 2; grid-row: 1; }
.facts { color: var(--dim); grid-column: 1 / -1; overflow-wrap: anywhere; }
.where { grid-column: 1 / -1; display: flex; flex-wrap: wrap; gap: .5rem; align-items: center; }
.address { font: .95rem/1.2 ui-monospace, "DejaVu Sans Mono", monospace; padding: .35rem .5rem;
  border: 1px solid var(--line); border-radius: .3rem; user-select: all; }
button, .join { font: inherit; font-size: .95rem; padding: .35rem .8rem; border-radius: .3rem;
  border: 1px solid var(--line); background: transparent; color: var(--ink); cursor: pointer;
  text-decoration: none; min-height: 2.2rem; display: inline-flex; align-items: center; }
.join { background: var(--accent); color: var(--accent-ink); border-color: var(--accent); font-weight: 600; }
details { grid-column: 1 / -1; color: var(--dim); }
details ul { margin: .25rem 0 0; padding-left: 1.2rem; columns: 14rem; }
.empty { color: var(--dim); padding: 2rem 0; text-align: center; }
[hidden] { display: none !important; }
#more { margin-top: .75rem; width: 100%; justify-content: center; }
footer { color: var(--dim); font-size: .85rem; margin-top: 1.5rem; }
@media (min-width: 48rem) {
  .server { grid-template-columns: minmax(0, 2fr) minmax(0, 2fr) auto; }
  .facts { grid-column: 2; grid-row: 1; }
  .count { grid-column: 3; grid-row: 1; }
  .where { grid-column: 1 / -1; }
}
</style>
</head>
<body>
<main>
<h1>Vorlen servers</h1>
<p id="summary">Reading the list&hellip;</p>
<ul id="list"></ul>
<button type="button" id="more" hidden>Show more</button>
<footer>Join opens the game on that server; or copy the address into the game's address
field and press Connect!. The list refreshes every 10 seconds.</footer>
</main>
<script>
'use strict';
const list = document.getElementById('list');
const summary = document.getElementById('summary');
const more = document.getElementById('more');
const addressShape = /^\d{1,3}(\.\d{1,3}){3}:\d{1,5}$/;

function make(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = String(text);
  return e;
}

function copy(text, button) {
  const done = () => { button.textContent = 'Copied'; setTimeout(() => { button.textContent = 'Copy'; }, 1500); };
  // The clipboard API is there only on https and localhost; elsewhere a selection is copied.
  if (navigator.clipboard && window.isSecureContext) {
    navigator.clipboard.writeText(text).then(done, () => {});
    return;
  }
  const area = make('textarea');
  area.value = text;
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  area.select();
  try { if (document.execCommand('copy')) done(); } catch (e) {}
  area.remove();
}

function entry(s) {
  const li = make('li', 'server');
  li.dataset.address = s.address;
  li.appendChild(make('h2', 'name', s.name));
  const kind = s.team_game ? 'team game' : 'deathmatch';
  const limit = s.score_limit ? 'to ' + s.score_limit + ' frags' : 'no score limit';
  li.appendChild(make('div', 'facts', s.map + ' \u00b7 ' + kind + ' \u00b7 ' + limit));
  const bots = s.bots ? ' (' + s.bots + ' bot' + (s.bots === 1 ? '' : 's') + ')' : '';
  li.appendChild(make('div', 'count', s.players + '/' + s.max_players + ' players' + bots));
  const where = make('div', 'where');
  where.appendChild(make('code', 'address', s.address));
  const button = make('button', 'copy', 'Copy');
  button.type = 'button';
  button.addEventListener('click', () => copy(s.address, button));
  where.appendChild(button);
  if (addressShape.test(s.address)) {
    const join = make('a', 'join', 'Join');
    join.href = 'vorlen://' + s.address;
    where.appendChild(join);
  }
  li.appendChild(where);
  if (Array.isArray(s.player_list) && s.player_list.length) {
    const details = make('details');
    details.appendChild(make('summary', '', 'Players'));
    const ul = make('ul');
    for (const p of s.player_list) ul.appendChild(make('li', '', p.name + ' \u2014 ' + p.frags));
    details.appendChild(ul);
    li.appendChild(details);
  }
  return li;
}

// A list of thousands is shown a hundred at a time, so that a phone keeps up with it.
const Step = 100;
let shown = Step, last = [];

function show(servers) {
  last = servers;
  servers.sort((a, b) => (b.players - a.players) || String(a.name).localeCompare(String(b.name)));
  const open = new Set([...list.querySelectorAll('details[open]')].map(d => d.parentNode.dataset.address));
  const items = servers.slice(0, shown).map(entry);
  for (const li of items) if (open.has(li.dataset.address)) li.querySelector('details')?.setAttribute('open', '');
  list.replaceChildren(...items);
  if (!servers.length) list.appendChild(make('li', 'empty', 'No servers are listed right now.'));
  more.hidden = servers.length <= shown;
  more.textContent = 'Show more (' + (servers.length - Math.min(shown, servers.length)) + ' not shown)';
  const players = servers.reduce((n, s) => n + s.players, 0);
  summary.textContent = servers.length + ' server' + (servers.length === 1 ? '' : 's') + ', ' +
    players + ' player' + (players === 1 ? '' : 's') + ' \u00b7 updated ' + new Date().toLocaleTimeString();
}

more.addEventListener('click', () => { shown += Step; show(last); });

async function refresh() {
  try {
    const reply = await fetch('servers.json', {cache: 'no-cache'});
    if (!reply.ok) throw new Error('HTTP ' + reply.status);
    const doc = await reply.json();
    show(Array.isArray(doc.servers) ? doc.servers : []);
  } catch (e) {
    summary.textContent = 'The list could not be read (' + e.message + '); trying again shortly.';
  }
}

refresh();
setInterval(refresh, 10000);
</script>
</body>
</html>
)html";
