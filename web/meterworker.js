// The meters' painter in a worker of its own, on the canvases the page
// handed over (meterpaint.js says what it is told).

import { createPainter } from './meterpaint.js';

const painter = createPainter();
self.onmessage = (message) => painter.handle(message.data);
