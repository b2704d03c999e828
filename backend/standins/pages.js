'use strict';
// The makers' more-apps feed with its banners, the cricket news page, and the store and
// social pages that the app links to.
const express = require('express');
const { bannerJpg } = require('../lib/images');

const APPS = [
  { slug: 'wickora', title: 'Wickora', package_name: null, stores: ['apple', 'google', 'amazon'] },
  { slug: 'boundary-rush', title: 'Boundary Rush', package_name: 'com.fenmoor.boundaryrush', stores: ['apple', 'google', 'amazon'] },
  { slug: 'spin-doctor', title: 'Spin Doctor', package_name: 'com.fenmoor.spindoctor', stores: ['apple', 'google'] },
  { slug: 'stump-cam', title: 'Stump Cam', package_name: 'com.fenmoor.stumpcam', stores: ['google'] },
  { slug: 'duckworth-quiz', title: 'Duckworth Quiz', package_name: 'com.fenmoor.duckworthquiz', stores: ['apple', 'amazon'] },
];

const NEWS = [
  ['Australia win the 2023 Cricket World Cup', 'Travis Head made 137 as Australia beat India by six wickets in the final at Ahmedabad, their sixth title.'],
  ['England crowned champions at Lord\'s in 2019', 'The final against New Zealand was tied, the Super Over was tied too, and England won on boundary count.'],
  ['India lift the trophy in Mumbai', 'MS Dhoni finished the 2011 final at the Wankhede Stadium with a six, 28 years after Kapil Dev\'s side won in 1983.'],
  ['West Indies the first champions', 'Clive Lloyd\'s West Indies won the first World Cup in 1975, beating Australia at Lord\'s, and kept the title in 1979.'],
];

const escapeHtml = (s) => String(s).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

function page(title, body) {
  return `<!doctype html><html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>${escapeHtml(title)}</title></head><body style="font-family:sans-serif;margin:12px">${body}</body></html>`;
}

function pagesStandIn(settings) {
  const r = express.Router();
  const feedPath = new URL(settings.moreAppsFeedUrl).pathname;
  const bannerBase = `${settings.origin}${feedPath.replace(/[^/]*$/, '')}banners/`;

  r.get(feedPath, (req, res) => {
    const entries = APPS.map((a) => {
      const pkg = a.package_name || settings.moreAppsExcludedPackage;
      const links = {};
      for (const s of a.stores) links[s] = `${settings.origin}/store/${s}/${a.slug}`;
      return { name: a.title, package_name: pkg, image: `${bannerBase}${a.slug}`, urls: [links] };
    });
    res.json(entries);
  });

  r.get(`${feedPath.replace(/[^/]*$/, '')}banners/:file`, (req, res) => {
    const m = /^([a-z-]+)(@2x|@4x)?\.jpg$/.exec(req.params.file);
    if (!m || !APPS.some((a) => a.slug === m[1])) return res.status(404).end();
    const scale = m[2] === '@4x' ? 4 : m[2] === '@2x' ? 2 : 1;
    res.type('image/jpeg').set('Cache-Control', 'max-age=86400').send(bannerJpg(m[1], scale));
  });

  r.get(new URL(settings.newsPageUrl).pathname, (req, res) => {
    const items = NEWS.map(([h, t]) => `<article><h3>${escapeHtml(h)}</h3><p>${escapeHtml(t)}</p></article>`).join('\n');
    res.type('html').send(page('All news - Cricket World Cup', `<h1>Cricket World Cup: all news</h1>\n${items}`));
  });

  r.get(/^\/(store|social)\/.+$/, (req, res) => {
    res.type('html').send(page('Wickora', `<h1>${escapeHtml(req.path)}</h1><p>This page stands in for an outside site.</p>`));
  });

  return r;
}

module.exports = { pagesStandIn, APPS };
