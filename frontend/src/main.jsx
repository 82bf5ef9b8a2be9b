import { render } from 'preact';
import './template.css';

render(<div class="root">placeholder</div>, document.getElementById('root'));
