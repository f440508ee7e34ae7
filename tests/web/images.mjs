// Screenshots read back as pixels, in a blank page of the browser under test: its 2D canvas
// decodes the PNG, so the tests need no image package.
import { readFileSync } from "node:fs";

// Runs in the page: a PNG's data URL to its ImageData.
async function readImage(src) {
  const img = new Image();
  img.src = src;
  await img.decode();
  const c = document.createElement("canvas");
  c.width = img.width;
  c.height = img.height;
  const g = c.getContext("2d");
  g.drawImage(img, 0, 0);
  return g.getImageData(0, 0, c.width, c.height);
}

// fn(images, ...args) run in a blank page, images being the files' ImageData in order; fn's
// result comes back by value.
export async function inImages(browser, files, fn, ...args) {
  const urls = files.map((f) => "data:image/png;base64," + readFileSync(f).toString("base64"));
  const page = await browser.newPage();
  try {
    return await page.evaluate(`(async () => {
      const images = await Promise.all(${JSON.stringify(urls)}.map(${readImage}));
      return (${fn})(images, ...${JSON.stringify(args)});
    })()`);
  } finally {
    await page.close();
  }
}
